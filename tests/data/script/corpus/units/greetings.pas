unit Greetings;
uses Helpers, UnitDemo;
function Greet(who: string): string;
begin
  result := 'hello, ' + who + ' (' + IntToStr(Mul(6, 7)) + ')';
end;
