{ Each call has its own locals: a recursive permutation count and a local
  that keeps its value across a nested call. }
function Perms(n: integer): integer;
var i, total, before: integer;
begin
  if n <= 1 then
    exit(1);
  total := 0;
  for i := 1 to n do
  begin
    before := i;
    total := total + Perms(n - 1);
    if before <> i then
      WriteLn('local overwritten');
  end;
  result := total;
end;

begin
  WriteLn(Perms(5));
end
