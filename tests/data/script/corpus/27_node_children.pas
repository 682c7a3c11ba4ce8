{ engine only: for-in over the children of a node (the host publishes Root). }
var child: variant;
begin
  for child in Root index i do
    WriteLn(i, ' ', child.Tag, ' ', child.Count);
end
