{ for-in over dynamic arrays and strings. }
var a: array of integer;
  x, total: integer;
  s, c: string;
begin
  a := [3, 1, 4, 1, 5, 9, 2, 6];
  total := 0;
  for x in a do
    total := total + x;
  WriteLn('total ', total, ' of ', Length(a));
  s := '';
  for c in 'pascal' do
    s := UpperCase(c) + s;
  WriteLn(s);
  for c in '' do
    WriteLn('never');
end
