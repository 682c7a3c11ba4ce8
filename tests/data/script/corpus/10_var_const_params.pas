{ var and const parameters. }
procedure Exchange(var a, b: integer);
var t: integer;
begin
  t := a;
  a := b;
  b := t;
end;

procedure AddTo(var total: integer; const amount: integer);
begin
  total := total + amount;
end;

procedure Count(var s: string);
begin
  s := s + '!';
end;

var x, y, sum: integer;
  msg: string;
begin
  x := 1;
  y := 2;
  Exchange(x, y);
  WriteLn(x, ' ', y);
  sum := 0;
  AddTo(sum, 5);
  AddTo(sum, 7);
  WriteLn(sum);
  msg := 'hi';
  Count(msg);
  Count(msg);
  WriteLn(msg);
end
