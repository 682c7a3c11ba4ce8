{ Counting loops up and down, nested, with break and continue. }
var i, j, total: integer;
begin
  total := 0;
  for i := 1 to 10 do
    total := total + i;
  WriteLn('sum ', total);
  for i := 5 downto 1 do
    Write(i, ' ');
  WriteLn('');
  for i := 1 to 4 do
  begin
    for j := 1 to 4 do
    begin
      if j > i then
        break;
      Write(i * j, ' ');
    end;
    WriteLn('');
  end;
  total := 0;
  for i := 1 to 20 do
  begin
    if i mod 3 <> 0 then
      continue;
    total := total + i;
  end;
  WriteLn('multiples of three ', total);
  for i := 3 to 1 do
    WriteLn('never');
end
