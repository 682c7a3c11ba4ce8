{ engine only: the loop variable after counting loops. }
var i, n: integer;
begin
  for i := 1 to 3 do ;
  WriteLn('after up ', i);
  for i := 3 downto 1 do ;
  WriteLn('after down ', i);
  i := 42;
  for i := 5 to 1 do ;
  WriteLn('untouched ', i);
  for i := 1 to 10 do
    if i = 6 then break;
  WriteLn('after break ', i);
  n := 0;
  for i := 1 to 3 do
  begin
    i := i + 1;
    n := n + 1;
  end;
  WriteLn('passes ', n, ' last ', i);
end
