{ Integer arithmetic, div, mod and wrap-around at 32 bits. }
var a, b: integer;
begin
  a := 2147483647;
  a := a + 1;
  WriteLn(a);
  b := -7;
  WriteLn(b div 2, ' ', b mod 2, ' ', 17 div 5, ' ', 17 mod 5);
  WriteLn(3 shl 4, ' ', 256 shr 3, ' ', 12 and 10, ' ', 12 or 3, ' ', 12 xor 10);
  WriteLn(1 + 2 * 3 - 4, ' ', (1 + 2) * (3 - 4));
end
