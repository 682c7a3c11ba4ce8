unit Geometry;
interface
uses Helpers;
const Sides = 4;
function Area(w, h: integer): integer;
function Perimeter(w, h: integer): integer;
implementation
function Area(w, h: integer): integer;
begin
  result := Mul(w, h);
end;
function Perimeter(w, h: integer): integer;
begin
  result := Mul(2, w + h);
end;
