{ Default parameter values. }
function Pad(s: string; width: integer = 6; fill: string = '.'): string;
begin
  result := s;
  while Length(result) < width do
    result := fill + result;
end;

function Scale(x: integer; factor: integer = 10): integer;
begin
  result := x * factor;
end;

begin
  WriteLn(Pad('ab'));
  WriteLn(Pad('ab', 4));
  WriteLn(Pad('ab', 5, '*'));
  WriteLn(Scale(3), ' ', Scale(3, 2));
end
