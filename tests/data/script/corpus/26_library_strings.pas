{ Built-in library: strings, conversions, file names, Format. }
var s: string;
  n: integer;
begin
  WriteLn(Copy('abcdef', 3), ' ', Copy('abcdef', 2, 3), ' [', Copy('abc', 5, 2), ']');
  WriteLn(Pos('na', 'banana'), ' ', PosEx('a', 'banana', 3), ' ', PosEx('x', 'banana', 1), ' ', Pos('', 'abc'));
  WriteLn('[', Trim('  a b  '), '][', TrimLeft('  a '), '][', TrimRight(' a  '), ']');
  WriteLn(UpperCase('MiXed 1'), ' ', LowerCase('MiXed 1'), ' ', AnsiUpperCase('abc'), ' ', AnsiLowerCase('ABC'));
  WriteLn(IntToStr(-42), ' ', IntToHex(255, 4), ' ', IntToHex(-1, 2), ' ', IntToHex(4096, 1));
  WriteLn(StrToInt('123') + 1, ' ', StrToInt('-7'), ' ', StrToInt('$1F'), ' ', StrToIntDef('x1', 9), ' ', StrToIntDef('12', 9));
  WriteLn(QuotedStr('it''s'));
  WriteLn(ChangeFileExt('dir/name.txt', '.htm'), ' ', ExtractFileName('a/b/c.pas'), ' ', ExtractFilePath('a/b/c.pas'), ' ', ExtractFileExt('a/b.c/d.tar.gz'));
  WriteLn(CompareText('abc', 'ABC'), ' ', CompareText('a', 'b') < 0, ' ', SameText('Hello', 'hELLO'), ' ', AnsiSameStr('a', 'A'), ' ', AnsiSameText('a', 'A'));
  WriteLn(ReplaceStr('a-b-c', '-', '+'), ' ', ReplaceStr('aaa', 'a', 'bb'));
  WriteLn(Format('%d|%5d|%-5d|%.3d|%x|%s|%5s|%-5s|', [42, 42, 42, 7, 255, 'ab', 'ab', 'ab']));
  WriteLn(Format('%.2f|%8.3f|%n|%e|%%', [3.14159, 2.5, 1234567.891, 12345.678]), ' ', Format('%1:s %0:s', ['a', 'b']));
  WriteLn(Format('%s-%s', ['x', 'y']), ' ', Format('%d%%', [50]));
  s := 'Hello world';
  Delete(s, 6, 6);
  Insert(', there', s, 6);
  WriteLn(s, ' ', Length(s));
  n := 5;
  Inc(n, 3);
  Inc(n);
  Dec(n, 2);
  Dec(n);
  WriteLn(n, ' ', Odd(n), ' ', Succ(n), ' ', Pred(n), ' ', Ord('A'), ' ', Swap($12345678) = $56781234);
  WriteLn(StrToBool('true'), ' ', StrToBool('FALSE'), ' ', StrToBool('1'), ' ', StrToBool('0'));
  WriteLn(Abs(-2.5) = 2.5, ' ', Sqr(3) = 9, ' ', Trunc(-2.7), ' ', Trunc(2.7));
  WriteLn(Round(2.5), ' ', Round(3.5), ' ', Round(-2.5), ' ', Round(0.5), ' ', Round(1.5));
  try
    StrToInt('12a');
  except
    WriteLn('error: ', ExceptionMessage());
  end;
  try
    StrToFloat('1.2.3');
  except
    WriteLn('error: ', ExceptionMessage());
  end;
end
