{ Prints the variant layer's binary operations on a table of value pairs,
  one line per case (tab-separated: left, operator, right, "ok" with result
  code and value, or "error" with class and message). Built and run by
  scripts/gen_script_operators.sh. }
program script_operators;
{$mode objfpc}{$H+}
uses cwstring, SysUtils, Variants;
var
  inputs: array of Variant;
  names: array of string;
const
  ops: array[0..15] of string = ('+', '-', '*', '/', 'div', 'mod', 'and', 'or', 'xor', 'shl', 'shr',
                                 '=', '<>', '<', '>', '<=');

procedure AddIn(const n: string; const v: Variant);
begin
  SetLength(inputs, Length(inputs)+1); inputs[High(inputs)] := v;
  SetLength(names, Length(names)+1); names[High(names)] := n;
end;

function Show(const v: Variant): string;
var d: Double; i64: Int64;
begin
  case VarType(v) of
    varEmpty: Result := 'empty';
    varNull: Result := 'null';
    varSmallint, varInteger, varShortInt, varByte, varWord, varLongWord, varInt64: begin i64 := v; Result := IntToStr(i64); end;
    varQWord: Result := IntToStr(QWord(v));
    varDouble, varDate, varSingle: begin d := v; Result := FloatToStrF(d, ffGeneral, 15, 0); end;
    varBoolean: if TVarData(v).vBoolean then Result := 'true' else Result := 'false';
    varOleStr, varString, varUString: Result := '"' + String(v) + '"';
  else Result := '?';
  end;
end;

function Apply(const op: string; const a, b: Variant): Variant;
begin
  if op = '+' then Result := a + b
  else if op = '-' then Result := a - b
  else if op = '*' then Result := a * b
  else if op = '/' then Result := a / b
  else if op = 'div' then Result := a div b
  else if op = 'mod' then Result := a mod b
  else if op = 'and' then Result := a and b
  else if op = 'or' then Result := a or b
  else if op = 'xor' then Result := a xor b
  else if op = 'shl' then Result := a shl b
  else if op = 'shr' then Result := a shr b
  else if op = '=' then Result := a = b
  else if op = '<>' then Result := a <> b
  else if op = '<' then Result := a < b
  else if op = '>' then Result := a > b
  else Result := a <= b;
end;

var i, j, k: Integer; r: Variant;
begin
  DefaultFormatSettings.DecimalSeparator := '.';
  DefaultFormatSettings.ThousandSeparator := ',';
  AddIn('integer:7', 7);
  AddIn('integer:-3', -3);
  AddIn('integer:2147483647', 2147483647);
  AddIn('byte:200', Byte(200));
  AddIn('longword:4000000000', LongWord(4000000000));
  AddIn('int64:5000000000', Int64(5000000000));
  AddIn('double:2.5', Double(2.5));
  AddIn('boolean:true', True);
  AddIn('boolean:false', False);
  AddIn('string:12', AnsiString('12'));
  AddIn('string:2.5', AnsiString('2.5'));
  AddIn('string:abc', AnsiString('abc'));
  AddIn('widestring:3', WideString('3'));
  AddIn('null', Null);
  for i := 0 to High(inputs) do
    for k := 0 to High(ops) do
      for j := 0 to High(inputs) do
        try
          r := Apply(ops[k], inputs[i], inputs[j]);
          WriteLn(names[i], #9, ops[k], #9, names[j], #9, 'ok', #9, VarType(r), #9, Show(r));
        except
          on e: Exception do WriteLn(names[i], #9, ops[k], #9, names[j], #9, 'error', #9, e.ClassName, #9, e.Message);
        end;
end.
