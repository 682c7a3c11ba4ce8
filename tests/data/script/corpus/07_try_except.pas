{ try/except with the exception object and its message. }
procedure Check(n: integer);
begin
  if n < 0 then
    raise Exception.Create('negative: ' + IntToStr(n));
  WriteLn('ok ', n);
end;

var i: integer;
begin
  for i := 1 downto -1 do
  begin
    try
      Check(i);
    except
      on E: Exception do
        WriteLn('caught ', E.Message);
    end;
  end;
  try
    Check(-5);
    WriteLn('not reached');
  except
    WriteLn('handled: ', ExceptionMessage());
  end;
end
