{ Built-in library: Math, FormatFloat, dates with fixed formats, DateUtils. }
var d: TDateTime;
begin
  WriteLn(Ceil(1.2), ' ', Ceil(-1.2), ' ', Floor(1.8), ' ', Floor(-1.2), ' ', Sign(-3.5), ' ', Sign(0.0), ' ', Sign(2.0));
  WriteLn(FloatToStr(Power(2, 10)), ' ', FloatToStr(Power(9, 0.5)), ' ', FloatToStr(Power(2, -1)));
  WriteLn(FloatToStr(RoundTo(2.5, 0)), ' ', FloatToStr(SimpleRoundTo(2.5, 0)), ' ', FloatToStr(RoundTo(3.5, 0)), ' ', FloatToStr(RoundTo(1234.5678, -2)), ' ', FloatToStr(SimpleRoundTo(1234.5678, -2)), ' ', FloatToStr(RoundTo(1250, 2)), ' ', FloatToStr(SimpleRoundTo(1250, 2)));
  WriteLn(FloatToStr(0.1), ' ', FloatToStr(1.5), ' ', FloatToStr(-12345.25), ' ', FloatToStr(1/3));
  WriteLn(FormatFloat('0.00', 3.14159), ' ', FormatFloat('#,##0.00', 1234567.891), ' ', FormatFloat('0.###', 2.5), ' ', FormatFloat('000', 7));
  WriteLn(FloatToStr(StrToFloat('2.75') * 2), ' ', FloatToStr(StrToFloatDef('x', 1.5)));
  d := EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 250);
  WriteLn(FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', d));
  WriteLn(FormatDateTime('dd.mm.yy ddd mmmm', d), ' ', DayOfWeek(d));
  WriteLn(YearOf(d), ' ', MonthOf(d), ' ', DayOf(d), ' ', HourOf(d), ' ', MinuteOf(d), ' ', SecondOf(d), ' ', MillisecondOf(d), ' ', WeekOf(d));
  WriteLn(FormatDateTime('yyyy-mm-dd', IncMonth(EncodeDate(2024, 1, 31), 1)), ' ', FormatDateTime('yyyy-mm-dd', IncMonth(EncodeDate(2024, 3, 15), -14)));
  WriteLn(FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', StartOfTheMonth(d)), ' ', FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', EndOfTheMonth(d)));
  WriteLn(FormatDateTime('yyyy-mm-dd', StartOfTheYear(d)), ' ', FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', EndOfTheYear(d)));
  WriteLn(FormatDateTime('yyyy-mm-dd', StartOfTheWeek(d)), ' ', FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', EndOfTheWeek(d)));
  WriteLn(DaysInYear(d), ' ', DaysInAYear(2023), ' ', DaysInMonth(d), ' ', DaysInAMonth(2023, 2), ' ', DaysInAMonth(2000, 2), ' ', DaysInAMonth(1900, 2));
  WriteLn(MonthsBetween(EncodeDate(2024, 5, 20), EncodeDate(2023, 1, 1)), ' ', MonthsBetween(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 31)));
  WriteLn(WeekOf(EncodeDate(2021, 1, 3)), ' ', WeekOf(EncodeDate(2020, 12, 31)), ' ', WeekOf(EncodeDate(2024, 12, 30)));
  WriteLn(FormatDateTime('yyyy-mm-dd', EncodeDate(1899, 12, 30)), ' ', FormatDateTime('hh:nn', EncodeTime(23, 59, 0, 0)));
end
