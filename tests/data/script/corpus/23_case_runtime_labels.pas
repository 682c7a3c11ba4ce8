{ engine only: case labels are expressions evaluated at run time, also strings. }
var low, high, i: integer;
  what: string;
begin
  low := 2;
  high := 4;
  for i := 1 to 5 do
    case i of
      low: WriteLn(i, ' low');
      high, high + 1: WriteLn(i, ' high');
    else
      WriteLn(i, ' other');
    end;
  what := 'beta';
  case what of
    'alpha': WriteLn('first');
    'be' + 'ta': WriteLn('second');
  end;
end
