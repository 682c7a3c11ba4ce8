{ case with lists of labels, ranges of values written out and else. }
function Kind(n: integer): string;
begin
  case n of
    0: result := 'zero';
    1, 3, 5, 7, 9: result := 'odd digit';
    2, 4, 6, 8: result := 'even digit';
  else
    result := 'big';
  end;
end;

var i: integer;
begin
  for i := 0 to 10 do
    WriteLn(i, ' ', Kind(i));
  case 42 of
    1: WriteLn('one');
  end;
  WriteLn('no branch ran');
end
