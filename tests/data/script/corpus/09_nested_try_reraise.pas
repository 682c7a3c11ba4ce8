{ Nested try blocks: re-raise, raise of a new exception, a handler inside a loop. }
var i: integer;
  failed: boolean;
begin
  try
    try
      raise Exception.Create('first');
    except
      on E: Exception do
      begin
        WriteLn('inner handler ', E.Message);
        raise;
      end;
    end;
  except
    on E: Exception do
      WriteLn('outer handler ', E.Message);
  end;
  try
    try
      raise Exception.Create('one');
    except
      raise Exception.Create('two');
    end;
  except
    on E: Exception do
      WriteLn('replaced by ', E.Message);
  end;
  for i := 1 to 3 do
  begin
    failed := false;
    try
      if i = 2 then
        raise Exception.Create('skip');
    except
      failed := true;
    end;
    WriteLn('after try ', i, ' ', failed);
  end;
end
