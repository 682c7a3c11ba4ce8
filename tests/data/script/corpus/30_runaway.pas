{ engine only: the step budget ends a loop that never ends. }
var n: integer;
begin
  n := 0;
  WriteLn('start');
  while true do
  begin
    try
      n := n + 1;
    except
      WriteLn('budget errors are not caught');
    end;
  end;
end
