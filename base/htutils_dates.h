// Dates and times written in documents (table cells to sort, report fields,
// script arguments) read by masks such as "dd.mm.yyyy hh:nn".
#pragma once

#include <cstdint>
#include <string_view>

#include "base/htutils_base.h"

namespace ht {

// Days since 30 December 1899; the fraction is the time of day. For days
// before that date the fraction still counts forwards from midnight
// (-1.25 is 29 December 1899, 06:00). 0 stands for no date.
using TDateTime = double;

// The serial day of a calendar date. Raises EConvertError, naming the date
// as year-month-day, for a date that does not exist (year 0, 31 February ...).
TDateTime EncodeDate(int year, int month, int day);

// Reads value by mask. mask letters (case-sensitive): d/dd day, m/mm month
// number (up to two digits, stopping at a non-digit), mmm/mmmm/MMM English month name, y/yy two-digit year (60..99 is
// 1900s, 00..59 2000s), yyyy year, h/hh hour, n minute, s second, p an
// afternoon marker ("pm"); every other mask character skips one character
// of value. An empty mask picks one of the built-in masks by the shape of
// value (0 when none fits); the mask "cisco" reads a network device's log
// time stamp ("...=*10:15:32.123 UTC Mon Mar 1 2021"). An empty value is 0.
// Raises EConvertError "Date/time string '<value>' does not match mask
// '<mask>'" (value and mask as passed) for an unreadable number or a date or
// time part out of range, and the EncodeDate error for a date that does not
// exist.
TDateTime StrToDateFmt(std::string_view value, std::string_view mask);

}  // namespace ht
