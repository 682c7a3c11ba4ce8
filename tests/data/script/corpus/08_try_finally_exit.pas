{ finally parts run on exit, break and exceptions. }
function Guarded(n: integer): integer;
begin
  result := 0;
  try
    if n = 1 then
      exit(10);
    result := 20;
  finally
    WriteLn('finally for ', n);
  end;
  result := result + 1;
end;

var i: integer;
begin
  WriteLn(Guarded(1));
  WriteLn(Guarded(2));
  for i := 1 to 5 do
  begin
    try
      if i = 3 then
        break;
    finally
      WriteLn('pass ', i);
    end;
  end;
  try
    try
      raise Exception.Create('inner');
    finally
      WriteLn('cleanup');
    end;
  except
    on E: Exception do
      WriteLn('outer got ', E.Message);
  end;
end
