{ While and repeat loops: Collatz steps and digit sums. }
function Collatz(n: integer): integer;
begin
  result := 0;
  while n <> 1 do
  begin
    if n mod 2 = 0 then
      n := n div 2
    else
      n := 3 * n + 1;
    result := result + 1;
  end;
end;

function DigitSum(n: integer): integer;
begin
  result := 0;
  repeat
    result := result + n mod 10;
    n := n div 10;
  until n = 0;
end;

var k: integer;
begin
  for k := 1 to 10 do
    Write(Collatz(k), ' ');
  WriteLn('');
  WriteLn(DigitSum(0), ' ', DigitSum(98765));
  k := 0;
  repeat
    k := k + 1;
  until true;
  WriteLn('repeat ran ', k);
end
