{ Recursion: factorial and Fibonacci. }
function Fact(n: integer): integer;
begin
  if n <= 1 then
    result := 1
  else
    result := n * Fact(n - 1);
end;

function Fib(n: integer): integer;
begin
  if n < 2 then
    exit(n);
  result := Fib(n - 1) + Fib(n - 2);
end;

var i: integer;
begin
  for i := 0 to 10 do
    Write(Fact(i), ' ');
  WriteLn('');
  WriteLn(Fib(20));
end
