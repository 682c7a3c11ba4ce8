unit Helpers;
function Mul(a, b: integer): integer;
begin
  result := a * b;
end;
