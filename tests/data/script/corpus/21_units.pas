{ engine only: units come from the host (OnGetUnit). }
program UnitDemo;
uses Geometry, Greetings;

begin
  WriteLn(Area(3, 4), ' ', Perimeter(3, 4));
  WriteLn(Greet('units'));
  WriteLn('sides ', Sides);
end
