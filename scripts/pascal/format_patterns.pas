{ Prints how the Free Pascal RTL formats numbers and date-times by pattern,
  under fixed settings, as tab-separated lines:
    float <TAB> pattern <TAB> value <TAB> result
    date  <TAB> pattern <TAB> value <TAB> result
  Used by scripts/gen_format_patterns.sh. }
program format_patterns;
{$mode objfpc}{$H+}
uses SysUtils;

const
  FloatPatterns: array[0..17] of string = (
    '0', '0.00', '#,##0.00', '#,##0.##', '#.##', '0.#', '#', '000.000',
    '#,##0', '0.00E+00', '0.###E-0', '0.0E+000', '#,##0.00;(#,##0.00)',
    '#,##0.00;-#,##0.00;"zero"', '"$"#,##0.00', '0.0 "kg"', '0%', ',0.0');
  FloatValues: array[0..12] of string = (
    '0', '1', '-1', '0.5', '-0.5', '12.345', '1234.5', '-1234.567',
    '1234567.891', '0.000123', '999.995', '123456789012', '2.5');
  DatePatterns: array[0..19] of string = (
    'yyyy-mm-dd', 'dd.mm.yyyy', 'd/m/yy', 'dd.mm.yyyy hh:nn:ss', 'hh:nn', 'h:n:s',
    'hh:mm', 'hh:mm:ss', 'mmm d, yyyy', 'mmmm', 'ddd', 'dddd', 'yyyymmddhhnnss',
    'hh:nn:ss.zzz', 'h:nn am/pm', 'h:nn a/p', 'hh ampm', 'c', 'ddddd t', '"Day" d');
  DateValues: array[0..6] of string = (
    '45322', '45322.25', '45322.75', '36526.5', '0', '45322.999988426', '2.0416666666666665');
var
  fs: TFormatSettings;
  i, j: Integer;
  v: Double;
begin
  fs := DefaultFormatSettings;
  fs.DecimalSeparator := '.';
  fs.ThousandSeparator := ',';
  fs.DateSeparator := '-';
  fs.TimeSeparator := ':';
  fs.ShortDateFormat := 'yyyy-mm-dd';
  fs.LongDateFormat := 'dd mmmm yyyy';
  fs.ShortTimeFormat := 'hh:nn';
  fs.LongTimeFormat := 'hh:nn:ss';
  fs.TimeAMString := 'AM';
  fs.TimePMString := 'PM';
  for i := Low(FloatPatterns) to High(FloatPatterns) do
    for j := Low(FloatValues) to High(FloatValues) do
    begin
      v := StrToFloat(FloatValues[j], fs);
      writeln('float'#9, FloatPatterns[i], #9, FloatValues[j], #9, FormatFloat(FloatPatterns[i], v, fs));
    end;
  for i := Low(DatePatterns) to High(DatePatterns) do
    for j := Low(DateValues) to High(DateValues) do
    begin
      v := StrToFloat(DateValues[j], fs);
      writeln('date'#9, DatePatterns[i], #9, DateValues[j], #9, FormatDateTime(DatePatterns[i], v, fs));
    end;
end.
