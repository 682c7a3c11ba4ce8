{ Prints the variant layer's conversions of a table of values into the
  type codes of the script engine, one line per pair (tab-separated: input,
  target code, "ok" with result code and value, or "error" with class and
  message). Built and run by scripts/gen_script_conversions.sh. }
program script_conversions;
{$mode objfpc}{$H+}
uses cwstring, SysUtils, Variants;
var
  inputs: array of Variant;
  names: array of string;
  targets: array[0..13] of Word = (2,3,4,5,6,7,8,11,16,17,18,19,20,256);

procedure AddIn(const n: string; const v: Variant);
begin
  SetLength(inputs, Length(inputs)+1); inputs[High(inputs)] := v;
  SetLength(names, Length(names)+1); names[High(names)] := n;
end;

function Show(const v: Variant): string;
var d: Double; s: Single; c: Currency; i64: Int64;
begin
  case VarType(v) of
    varEmpty: Result := 'empty';
    varNull: Result := 'null';
    varSmallint, varInteger, varShortInt, varByte, varWord, varLongWord, varInt64: begin i64 := v; Result := IntToStr(i64); end;
    varSingle: begin s := v; Result := Format('%.9g', [Double(s)]); end;
    varDouble, varDate: begin d := TVarData(v).vDouble; Result := FloatToStrF(d, ffGeneral, 17, 0); end;
    varCurrency: begin c := v; Result := IntToStr(PInt64(@c)^); end;
    varBoolean: if TVarData(v).vBoolean then Result := 'true' else Result := 'false';
    varOleStr, varString, varUString: Result := '"' + StringReplace(String(v), '"', '""', [rfReplaceAll]) + '"';
  else Result := '?';
  end;
end;

var i, t: Integer; r: Variant; e: Exception;
begin
  DefaultFormatSettings.DecimalSeparator := '.';
  DefaultFormatSettings.ThousandSeparator := ',';
  DefaultFormatSettings.DateSeparator := '-';
  DefaultFormatSettings.TimeSeparator := ':';
  DefaultFormatSettings.ShortDateFormat := 'yyyy-mm-dd';
  DefaultFormatSettings.LongTimeFormat := 'hh:nn:ss';
  DefaultFormatSettings.ShortTimeFormat := 'hh:nn';
  AddIn('empty', Unassigned);
  AddIn('null', Null);
  AddIn('smallint:-5', SmallInt(-5));
  AddIn('integer:12', 12);
  AddIn('integer:-2147483648', Integer(-2147483648));
  AddIn('integer:70000', 70000);
  AddIn('integer:-1', -1);
  AddIn('int64:5000000000', Int64(5000000000));
  AddIn('shortint:-7', ShortInt(-7));
  AddIn('byte:200', Byte(200));
  AddIn('word:65535', Word(65535));
  AddIn('longword:4000000000', LongWord(4000000000));
  AddIn('single:1.5', Single(1.5));
  AddIn('double:2.5', Double(2.5));
  AddIn('double:3.5', Double(3.5));
  AddIn('double:-2.5', Double(-2.5));
  AddIn('double:2.6', Double(2.6));
  AddIn('double:0.1', Double(0.1));
  AddIn('double:1e20', Double(1e20));
  AddIn('double:123456789.123', Double(123456789.123));
  AddIn('double:1e-5', Double(1e-5));
  AddIn('double:-0.000123456789012345678', Double(-0.000123456789012345678));
  AddIn('double:1234567890123456', Double(1234567890123456));
  AddIn('currency:1.2345', Currency(1.2345));
  AddIn('currency:-2.5', Currency(-2.5));
  AddIn('date:45000.5', VarFromDateTime(45000.5));
  AddIn('date:0', VarFromDateTime(0));
  AddIn('date:45000', VarFromDateTime(45000));
  AddIn('boolean:true', True);
  AddIn('boolean:false', False);
  AddIn('string:12', AnsiString('12'));
  AddIn('string: 12 ', AnsiString(' 12 '));
  AddIn('string:12.5', AnsiString('12.5'));
  AddIn('string:13.5', AnsiString('13.5'));
  AddIn('string:1e3', AnsiString('1e3'));
  AddIn('string:abc', AnsiString('abc'));
  AddIn('string:', AnsiString(''));
  AddIn('string:true', AnsiString('true'));
  AddIn('string:False', AnsiString('False'));
  AddIn('string:$1F', AnsiString('$1F'));
  AddIn('string:-0', AnsiString('-0'));
  AddIn('string:2147483648', AnsiString('2147483648'));
  AddIn('string:70000', AnsiString('70000'));
  AddIn('string:3,5', AnsiString('3,5'));
  AddIn('string:2024-05-06', AnsiString('2024-05-06'));
  AddIn('string:2024-05-06 10:30:00', AnsiString('2024-05-06 10:30:00'));
  AddIn('string:1.2345678', AnsiString('1.2345678'));
  AddIn('widestring:42', WideString('42'));
  AddIn('widestring:x', WideString('x'));
  for i := 0 to High(inputs) do
    for t := 0 to High(targets) do
    begin
      try
        r := VarAsType(inputs[i], targets[t]);
        WriteLn(names[i], #9, targets[t], #9, 'ok', #9, VarType(r), #9, Show(r));
      except
        on e: Exception do WriteLn(names[i], #9, targets[t], #9, 'error', #9, e.ClassName, #9, e.Message);
      end;
    end;
end.
