{ engine only: inline if and case inside expressions. }
var i: integer;
  name: string;
begin
  for i := 1 to 4 do
  begin
    name := case i of 1: 'one' 2: 'two' else 'many' end;
    WriteLn(i, ' ', name, ' ', if Odd(i) then 'odd' else 'even');
  end;
  WriteLn(10 + (if i > 3 then 5 else 0));
  name := 'kept';
  name := case 9 of 1: 'one' end;
  WriteLn(name);
end
