{ Strings: concatenation, Copy, Length, UpperCase, character codes. }
function Reverse(s: string): string;
var i: integer;
begin
  result := '';
  for i := Length(s) downto 1 do
    result := result + Copy(s, i, 1);
end;

function Caesar(s: string; shift: integer): string;
var i, code: integer;
begin
  result := '';
  for i := 1 to Length(s) do
  begin
    code := Ord(s[i]) - Ord('a');
    result := result + Chr(Ord('a') + (code + shift) mod 26);
  end;
end;

var s: string;
begin
  s := 'hello' + ', ' + 'world';
  WriteLn(s, ' ', Length(s));
  WriteLn(Reverse(s));
  WriteLn(UpperCase(Copy(s, 1, 5)), Copy(s, 6));
  WriteLn(Caesar('xyzabc', 3));
  WriteLn(IntToStr(12) + IntToStr(34), ' ', StrToInt('56') + 1);
end
