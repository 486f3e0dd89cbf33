/*
 * Reads the clock (the real one or a test function) and converts between Unix seconds, 14-digit
 * local text and the day count since 1899-12-30. EncodeDateTime and DecodeDateTime both rest on
 * DayNumber, offset by kDay18991230 so that day 0 is 1899-12-30. FormatDateTimeForUser decodes a
 * value and then formats it with the locale's strftime forms.
 */
#include "LocalTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace borvik {

namespace {

std::function<UnixSeconds()>& Clock()
{
    // A function-local static is built on first use, so it exists before any caller, whatever the
    // order of static initialisation.
    static std::function<UnixSeconds()> clock;
    return clock;
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days from 0001-01-01 to the given date (proleptic Gregorian).
long long DayNumber(int year, int month, int day)
{
    long long y = year - 1;
    // Counts the leap days of all earlier years: for 2000, y = 1999 gives 1999*365 + 499 - 19 + 4.
    long long n = y * 365 + y / 4 - y / 100 + y / 400;
    for (int m = 1; m < month; ++m)
        n += DaysInMonth(year, m);
    return n + day - 1;
}

const long long kDay18991230 = DayNumber(1899, 12, 30);

}  // namespace

UnixSeconds CurrentTime()
{
    if (Clock())
        return Clock()();
    return static_cast<UnixSeconds>(std::time(nullptr));
}

void SetClockForTesting(std::function<UnixSeconds()> clock)
{
    Clock() = std::move(clock);
}

std::string FormatTime14(UnixSeconds time)
{
    std::time_t t = static_cast<std::time_t>(time);
    std::tm local {};
    // localtime_r fills the caller's struct, so no shared buffer is involved.
    localtime_r(&t, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string Now14()
{
    return FormatTime14(CurrentTime());
}

DateTimeDays EncodeDateTime(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        throw ConversionError("Invalid date");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        throw ConversionError("Invalid time");
    double days = static_cast<double>(DayNumber(year, month, day) - kDay18991230);
    // For 2000-01-01 12:00:00, days is 36526 and fraction is 0.5, which gives 36526.5.
    double fraction = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    // Before 1899-12-30 the fraction counts away from zero, as the format has it.
    return days >= 0 ? days + fraction : days - fraction;
}

void DecodeDateTime(DateTimeDays value, int& year, int& month, int& day, int& hour, int& minute, int& second)
{
    double whole = std::trunc(value);
    // The fraction's size is rounded to whole seconds; a result of 86400 carries one day away from
    // zero, so 0.999999999 becomes day 1 at 00:00:00.
    long long seconds = std::llround(std::fabs(value - whole) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += value < 0 ? -1 : 1;
    }
    // n becomes the number of days since 0001-01-01, the same count DayNumber produces.
    long long n = static_cast<long long>(whole) + kDay18991230;
    // Walk years and months forward from 0001-01-01; this serves display only.
    year = 1;
    for (;;) {
        int length = IsLeapYear(year) ? 366 : 365;
        if (n < length)
            break;
        n -= length;
        ++year;
    }
    month = 1;
    while (n >= DaysInMonth(year, month)) {
        n -= DaysInMonth(year, month);
        ++month;
    }
    day = static_cast<int>(n) + 1;
    hour = static_cast<int>(seconds / 3600);
    minute = static_cast<int>(seconds / 60 % 60);
    second = static_cast<int>(seconds % 60);
}

std::string FormatDateTimeForUser(DateTimeDays value)
{
    int year, month, day, hour, minute, second;
    DecodeDateTime(value, year, month, day, hour, minute, second);
    std::tm parts {};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    char text[128];
    bool midnight = hour == 0 && minute == 0 && second == 0;
    // Midnight gets %x alone; strftime's returned length, which is 0 when the text does not fit,
    // bounds the string.
    std::size_t length = std::strftime(text, sizeof text, midnight ? "%x" : "%x %X", &parts);
    return std::string(text, length);
}

}  // namespace borvik
