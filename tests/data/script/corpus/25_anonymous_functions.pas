{ engine only: function literals and references to functions. }
function Apply(f: variant; x: integer): integer;
begin
  result := f(x);
end;

function Square(x: integer): integer;
begin
  result := x * x;
end;

var twice: variant;
begin
  twice := function(x: integer): integer begin result := x * 2 end;
  WriteLn(twice(21));
  WriteLn(Apply(@Square, 7), ' ', Apply(twice, 7));
  WriteLn(Apply(function(n: integer): integer begin result := n + 100 end, 1));
end
