{ for-in over string lists. }
var l: TStringList;
  s: string;
  total: integer;
begin
  l := TStringList.Create;
  l.Add('alpha');
  l.Add('beta');
  l.Add('gamma');
  total := 0;
  for s in l do
  begin
    WriteLn(s);
    total := total + Length(s);
  end;
  WriteLn('count ', l.Count, ' letters ', total);
  l.Free;
end
