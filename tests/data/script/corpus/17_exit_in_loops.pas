{ exit from inside loops ends the function. }
function FirstSquareAbove(limit: integer): integer;
var i: integer;
begin
  result := -1;
  for i := 1 to 100 do
    if i * i > limit then
      exit(i * i);
end;

function Find(s, c: string): integer;
var i: integer;
begin
  result := 0;
  i := 1;
  while i <= Length(s) do
  begin
    if Copy(s, i, 1) = c then
    begin
      result := i;
      exit;
    end;
    i := i + 1;
  end;
end;

begin
  WriteLn(FirstSquareAbove(50));
  WriteLn(Find('searching', 'r'), ' ', Find('abc', 'z'));
end
