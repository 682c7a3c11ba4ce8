{ engine only: for-in over a node list (the host publishes Items, Root's child list). }
var node: variant;
  tags: string;
begin
  tags := '';
  for node in Items do
    tags := tags + node.Tag + ';';
  WriteLn(tags);
  WriteLn('a' in Root, ' ', Root is TObject);
end
