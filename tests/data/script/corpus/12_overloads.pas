{ Overloaded functions chosen by the argument type. }
begin
  WriteLn(Describe(42));
  WriteLn(Describe('text'));
  WriteLn(Describe(7 * 6));
end
