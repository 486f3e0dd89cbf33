#pragma once

#include "FileUtils.h"

#include <functional>
#include <stdexcept>
#include <string>

namespace borvik {

// Raised when a text is not a valid date or time.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The clock the whole program reads; tests may set it.
UnixSeconds CurrentTime();
void SetClockForTesting(std::function<UnixSeconds()> clock);  // an empty function restores the real clock

// Local time as the 14 digits "YYYYMMDDHHNNSS".
std::string FormatTime14(UnixSeconds time);
std::string Now14();

// A date-time as a count of days since 30 December 1899, the time of day as the fraction.
using DateTimeDays = double;

// Raises ConversionError for a date or time that does not exist.
DateTimeDays EncodeDateTime(int year, int month, int day, int hour, int minute, int second);
void DecodeDateTime(DateTimeDays value, int& year, int& month, int& day, int& hour, int& minute, int& second);

// The user's short date, and unless the time is 00:00:00, a blank and the long time.
std::string FormatDateTimeForUser(DateTimeDays value);

}  // namespace borvik
