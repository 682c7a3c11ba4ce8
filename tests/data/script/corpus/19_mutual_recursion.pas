{ Recursion through two functions and a recursive procedure with a var parameter. }
function IsEven(n: integer): boolean; forward;

function IsOdd(n: integer): boolean;
begin
  if n = 0 then
    result := false
  else
    result := IsEven(n - 1);
end;

function IsEven(n: integer): boolean;
begin
  if n = 0 then
    result := true
  else
    result := IsOdd(n - 1);
end;

procedure Hanoi(n: integer; from, via, dest: string; var moves: integer);
begin
  if n = 0 then
    exit;
  Hanoi(n - 1, from, dest, via, moves);
  moves := moves + 1;
  if n = 3 then
    WriteLn('move disk 3 from ', from, ' to ', dest);
  Hanoi(n - 1, via, from, dest, moves);
end;

var moves: integer;
begin
  WriteLn(IsEven(10), ' ', IsOdd(7), ' ', IsEven(3));
  moves := 0;
  Hanoi(5, 'A', 'B', 'C', moves);
  WriteLn(moves, ' moves');
end
