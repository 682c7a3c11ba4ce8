function Fib(n: integer): integer;
var a, b, t, i: integer;
begin
  a := 0;
  b := 1;
  for i := 1 to n do
  begin
    t := a + b;
    a := b;
    b := t;
  end;
  result := a;
end;

function Fact(n: integer): integer;
begin
  if n <= 1 then result := 1 else result := n * Fact(n - 1);
end;

function Gcd(a, b: integer): integer;
var t: integer;
begin
  while b <> 0 do
  begin
    t := a mod b;
    a := b;
    b := t;
  end;
  result := a;
end;

function IsPrime(n: integer): boolean;
var i: integer;
begin
  result := n > 1;
  for i := 2 to n - 1 do
    if n mod i = 0 then
    begin
      result := false;
      exit;
    end;
end;

function SumTo(n: integer): integer;
var i: integer;
begin
  result := 0;
  i := 0;
  repeat
    i := i + 1;
    result := result + i;
  until i >= n;
end;

function Classify(n: integer): string;
begin
  case n of
    0: result := 'zero';
    1, 2, 3: result := 'small';
    10: result := 'ten';
  else
    result := 'other';
  end;
end;

function Reverse(s: string): string;
var i: integer;
begin
  result := '';
  for i := Length(s) downto 1 do
    result := result + Copy(s, i, 1);
end;

function Quote(s: string): string;
begin
  result := 'He said "hi", it''s ' + s + #13#10 + 'next line';
end;

function Shifted(n: integer): integer;
begin
  result := (1 shl n) + (256 shr 2) + 3;
end;

function Mix(a, b: integer): integer;
begin
  result := (a + b) * (a - b) div 3 - a mod 4 - (b - 1) + a * b;
end;

function Signs(x: integer): string;
begin
  if x > 0 then
    result := 'positive'
  else if x < 0 then
    result := 'negative'
  else
    result := 'zero';
end;

function CountChars(s, c: string): integer;
var i: integer;
begin
  result := 0;
  for i := 1 to Length(s) do
    if Copy(s, i, 1) = c then result := result + 1;
end;

function Collatz(n: integer): integer;
begin
  result := 0;
  while n <> 1 do
  begin
    if n mod 2 = 0 then n := n div 2 else n := 3 * n + 1;
    result := result + 1;
  end;
end;

function Digits(n: integer): integer;
begin
  result := 0;
  while n > 0 do
  begin
    result := result + n mod 10;
    n := n div 10;
  end;
end;

function Max3(a, b, c: integer): integer;
begin
  result := if a > b then a else b;
  result := if c > result then c else result;
end;

function Bits(n: integer): string;
begin
  result := '';
  repeat
    result := IntToStr(n mod 2) + result;
    n := n div 2;
  until n = 0;
end;

function Triangle(n: integer): integer;
var i, j: integer;
begin
  result := 0;
  for i := 1 to n do
    for j := 1 to i do
      result := result + j;
end;

function Both(a, b: integer): boolean;
begin
  result := (a > 0) and not (b > 0) or (a = b);
end;

function Escapes(s: string): string;
var prefix: string = 'it''s <\/a> "x"';
begin
  result := prefix + '|' + 'back\slash</script>' + #9 + s;
end;

function Loops(n: integer): integer;
var i: integer;
begin
  result := 0;
  for i := 1 to n do
  begin
    if i mod 3 = 0 then continue;
    if i > 10 then break;
    result := result + i;
  end;
end;
