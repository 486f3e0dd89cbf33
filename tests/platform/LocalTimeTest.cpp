/*
 * Checks the time helpers: fourteen-digit timestamps under a pinned TZ and a replaceable clock,
 * and conversion between calendar fields and fractional days counted from 1899-12-30, including
 * rejection of impossible dates and times.
 */
#include "platform/LocalTime.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace borvik;

TEST(LocalTime, FourteenDigitsOfLocalTime)
{
    test::ScopedEnv tz("TZ", "UTC");
    // tzset makes the C library reread TZ after ScopedEnv has changed it.
    tzset();
    EXPECT_EQ(FormatTime14(0), "19700101000000");
    // As the expected text shows, 951782400 is midnight of 2000-02-29 in UTC, and 3723 seconds add
    // 1 h 2 min 3 s.
    EXPECT_EQ(FormatTime14(951782400 + 3723), "20000229010203");
    SetClockForTesting([] { return UnixSeconds {86399}; });
    EXPECT_EQ(Now14(), "19700101235959");
    // An empty function puts the real clock back for later tests.
    SetClockForTesting({});
}

TEST(LocalTime, DaysSince18991230)
{
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30, 0, 0, 0), 0.0);
    // Two days after the epoch plus half a day for noon gives 2.5; the 6:00 below adds a quarter
    // of a day.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1900, 1, 1, 12, 0, 0), 2.5);
    EXPECT_DOUBLE_EQ(EncodeDateTime(2024, 2, 29, 6, 0, 0), 45351.25);
    int y, m, d, h, n, s;
    DecodeDateTime(45351.25, y, m, d, h, n, s);
    EXPECT_EQ((std::vector<int> {y, m, d, h, n, s}), (std::vector<int> {2024, 2, 29, 6, 0, 0}));
}

TEST(LocalTime, DatesAndTimesThatDoNotExistRaise)
{
    EXPECT_THROW(EncodeDateTime(2023, 2, 29, 0, 0, 0), ConversionError);
    EXPECT_THROW(EncodeDateTime(2024, 13, 1, 0, 0, 0), ConversionError);
    EXPECT_THROW(EncodeDateTime(2024, 1, 1, 24, 0, 0), ConversionError);
}

TEST(LocalTime, UserTextOmitsAMidnightTime)
{
    std::string midnight = FormatDateTimeForUser(EncodeDateTime(2024, 3, 1, 0, 0, 0));
    std::string noon = FormatDateTimeForUser(EncodeDateTime(2024, 3, 1, 12, 30, 0));
    // The noon text must begin with the midnight text and a space, so a midnight value shows the
    // date alone.
    EXPECT_EQ(noon.rfind(midnight + " ", 0), 0u) << noon;
    EXPECT_NE(noon, midnight);
}
