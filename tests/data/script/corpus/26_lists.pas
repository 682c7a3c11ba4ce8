{ engine only: for-in over a list of objects, with items appended during the loop. }
var list, names: variant;
  item: variant;
  n: integer;
begin
  list := TList.Create();
  names := TStringList.Create();
  names.Add('x');
  list.Add(names);
  list.Add(TStringList.Create());
  n := 0;
  for item in list index i do
  begin
    n := n + 1;
    WriteLn(i, ' ', item is TStringList, ' ', item.Count);
    if n = 1 then
      list.Add(TStringList.Create());
  end;
  WriteLn(list.Count, ' items seen ', n);
end
