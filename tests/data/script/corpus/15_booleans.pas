{ Boolean expressions and short conditions. }
function IsPrime(n: integer): boolean;
var d: integer;
begin
  result := n > 1;
  d := 2;
  while result and (d * d <= n) do
  begin
    if n mod d = 0 then
      result := false;
    d := d + 1;
  end;
end;

var i: integer;
begin
  for i := 1 to 20 do
    if IsPrime(i) then
      Write(i, ' ');
  WriteLn('');
  WriteLn(IsPrime(97), ' ', IsPrime(91), ' ', not IsPrime(4));
  WriteLn((1 < 2) and (2 < 3), ' ', (1 > 2) or (2 > 3), ' ', Odd(3) xor Odd(5));
end
