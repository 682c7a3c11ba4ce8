{ Constants and typed constants. }
const
  Limit = 5;
  Greeting = 'hello';
  Start: integer = 100;
  Name: string = 'counter';

var i: integer;
begin
  for i := 1 to Limit do
    Start := Start + i;
  WriteLn(Greeting, ' ', Name, ' ', Start);
end
