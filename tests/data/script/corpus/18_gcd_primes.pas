{ Euclid and a sieve over an array. }
function Gcd(a, b: integer): integer;
begin
  if b = 0 then
    result := a
  else
    result := Gcd(b, a mod b);
end;

var sieve: array of integer;
  i, j, count: integer;
begin
  WriteLn(Gcd(1071, 462), ' ', Gcd(17, 5));
  sieve := [0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1];
  for i := 2 to 5 do
    if sieve[i] = 1 then
    begin
      j := i * i;
      while j < 30 do
      begin
        sieve[j] := 0;
        j := j + i;
      end;
    end;
  count := 0;
  for i := 0 to 29 do
    if sieve[i] = 1 then
    begin
      Write(i, ' ');
      count := count + 1;
    end;
  WriteLn('');
  WriteLn(count, ' primes');
end
