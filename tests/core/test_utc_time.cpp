// SPDX-License-Identifier: GPL-3.0-or-later
// Every time text of the program: written the same way whatever the local
// zone, and read back only when it is exactly of its form.
#include "core/utc_time.h"

#include <QTest>

#include <chrono>
#include <ctime>
#include <optional>

using vantorel::core::UtcMilliseconds;
namespace chrono = std::chrono;
namespace core = vantorel::core;

namespace {

// Builds a count from calendar fields through sys_days. Before 1970 the count is negative:
// 23:59:59.007 on the last day of 1969 is -993 ms.
UtcMilliseconds utc(int year, unsigned month, unsigned day, int hours = 0, int minutes = 0,
                    int seconds = 0, int milliseconds = 0) {
    return chrono::sys_days{chrono::year{year} / month / day} + chrono::hours{hours} +
           chrono::minutes{minutes} + chrono::seconds{seconds} + chrono::milliseconds{milliseconds};
}

// Turns std::string results into QString, so QCOMPARE prints both sides as text.
QString text(const std::string& value) {
    return QString::fromStdString(value);
}

} // namespace

// Lets these types stand in QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(UtcMilliseconds)
Q_DECLARE_METATYPE(std::optional<UtcMilliseconds>)

class TestUtcTime final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void texts_data();
    void texts();
    void stationTimestamp_data();
    void stationTimestamp();
    void iso_data();
    void iso();
    void timeAndAge_data();
    void timeAndAge();
};

void TestUtcTime::initTestCase() {
    // Far from UTC: the local zone must play no part.
    qputenv("TZ", "Pacific/Chatham");
    // TZ was just changed, so the C library must read it again, or local-time conversions would
    // keep the zone the process started with.
    tzset();
}

void TestUtcTime::texts_data() {
    QTest::addColumn<UtcMilliseconds>("time");
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("compact");
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("timeOfDay");
    // Only the ISO form keeps the 560 ms; the station, compact and time-of-day forms stop at whole
    // seconds.
    QTest::newRow("a pass") << utc(2026, 11, 21, 10, 12, 42, 560) << "2026-11-21 10:12:42 UTC"
                            << "20261121-101242"
                            << "2026-11-21T10:12:42.560Z"
                            << "10:12:42 UTC";
    // Seconds stay at 05 although the fraction is .999; the ISO form keeps .999.
    QTest::newRow("fraction dropped, not rounded")
        << utc(2027, 1, 2, 3, 4, 5, 999) << "2027-01-02 03:04:05 UTC"
        << "20270102-030405"
        << "2027-01-02T03:04:05.999Z"
        << "03:04:05 UTC";
    QTest::newRow("leap day midnight") << utc(2028, 2, 29) << "2028-02-29 00:00:00 UTC"
                                       << "20280229-000000"
                                       << "2028-02-29T00:00:00.000Z"
                                       << "00:00:00 UTC";
    // -993 ms must floor to the previous second, 23:59:59. Truncating toward zero would give
    // 00:00:00 of the next day.
    QTest::newRow("before 1970") << utc(1969, 12, 31, 23, 59, 59, 7) << "1969-12-31 23:59:59 UTC"
                                 << "19691231-235959"
                                 << "1969-12-31T23:59:59.007Z"
                                 << "23:59:59 UTC";
}

void TestUtcTime::texts() {
    QFETCH(UtcMilliseconds, time);
    QFETCH(QString, station);
    QFETCH(QString, compact);
    QFETCH(QString, iso);
    QFETCH(QString, timeOfDay);
    // Checks the overload taking a system_clock time point: milliseconds convert to the clock's
    // duration exactly, so both calls must give the same text.
    const chrono::system_clock::time_point point{time};
    QCOMPARE(text(core::utcTimestampText(time)), station);
    QCOMPARE(text(core::utcTimestampText(point)), station);
    QCOMPARE(text(core::utcCompactText(point)), compact);
    QCOMPARE(text(core::utcIsoText(time)), iso);
    QCOMPARE(text(core::utcTimeOfDayText(time)), timeOfDay);
    // Reading the ISO text back must give the very same millisecond count, so that form loses
    // nothing.
    QCOMPARE(core::parseUtcIso(core::utcIsoText(time)), std::optional(time));
}

void TestUtcTime::stationTimestamp_data() {
    QTest::addColumn<QString>("timestamp");
    QTest::addColumn<std::optional<UtcMilliseconds>>("time");
    QTest::newRow("station's form")
        << "2026-11-21 10:12:42 UTC" << std::optional(utc(2026, 11, 21, 10, 12, 42));
    QTest::newRow("last second of a day")
        << "2026-12-31 23:59:59 UTC" << std::optional(utc(2026, 12, 31, 23, 59, 59));
    const std::optional<UtcMilliseconds> none;
    QTest::newRow("no UTC") << "2026-11-21 10:12:42" << none;
    QTest::newRow("another zone") << "2026-11-21 10:12:42 CET" << none;
    QTest::newRow("ISO form") << "2026-11-21T10:12:42 UTC" << none;
    QTest::newRow("trailing text") << "2026-11-21 10:12:42 UTC;437 MHz" << none;
    // The day is checked against its month, not just against 01..31.
    QTest::newRow("no such day") << "2026-02-30 10:12:42 UTC" << none;
    QTest::newRow("hour 24") << "2026-11-21 24:00:00 UTC" << none;
    QTest::newRow("minute 60") << "2026-11-21 10:60:00 UTC" << none;
    // Each number field must be digits only; a number reader that accepted a sign would read "+2"
    // as 2.
    QTest::newRow("sign in a number") << "2026-11-21 10:+2:42 UTC" << none;
    QTest::newRow("free text") << "pass over Darmstadt UTC" << none;
    QTest::newRow("empty") << "" << none;
}

void TestUtcTime::stationTimestamp() {
    QFETCH(QString, timestamp);
    QFETCH(std::optional<UtcMilliseconds>, time);
    const auto parsed = core::parseUtcTimestamp(timestamp.toStdString());
    // Presence is compared first, so *parsed and *time are only read when both hold a value.
    QCOMPARE(parsed.has_value(), time.has_value());
    if (parsed) {
        QCOMPARE(UtcMilliseconds(*parsed), *time);
        // Writing the parsed time again must give the input back, so only the one exact form is
        // accepted.
        QCOMPARE(text(core::utcTimestampText(*time)), timestamp);
    }
}

void TestUtcTime::iso_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<std::optional<UtcMilliseconds>>("time");
    QTest::newRow("date") << "2026-11-21" << std::optional(utc(2026, 11, 21));
    QTest::newRow("minutes") << "2026-11-21T10:12" << std::optional(utc(2026, 11, 21, 10, 12));
    QTest::newRow("seconds, Z") << "2026-11-21T10:12:42Z"
                                << std::optional(utc(2026, 11, 21, 10, 12, 42));
    QTest::newRow("blank for T") << "2026-11-21 10:12:42"
                                 << std::optional(utc(2026, 11, 21, 10, 12, 42));
    // A fraction is read as a decimal part: ".5" is 500 ms and ".056" is 56 ms. Between one and
    // three digits are taken, as the rejected rows show.
    QTest::newRow("tenths") << "2026-11-21T10:12:42.5Z"
                            << std::optional(utc(2026, 11, 21, 10, 12, 42, 500));
    QTest::newRow("milliseconds") << "2026-11-21T10:12:42.056Z"
                                  << std::optional(utc(2026, 11, 21, 10, 12, 42, 56));
    const std::optional<UtcMilliseconds> none;
    QTest::newRow("offset") << "2026-11-21T10:12:42+01:00" << none;
    QTest::newRow("four fraction digits") << "2026-11-21T10:12:42.5601Z" << none;
    QTest::newRow("dot alone") << "2026-11-21T10:12:42.Z" << none;
    QTest::newRow("hours alone") << "2026-11-21T10" << none;
    QTest::newRow("no such day") << "2026-13-01" << none;
    QTest::newRow("short year") << "26-11-21" << none;
    QTest::newRow("Z alone") << "Z" << none;
    QTest::newRow("empty") << "" << none;
}

void TestUtcTime::iso() {
    QFETCH(QString, input);
    QFETCH(std::optional<UtcMilliseconds>, time);
    // Compares the optionals directly: two empty ones are equal, and a value never equals an empty
    // one.
    QCOMPARE(core::parseUtcIso(input.toStdString()), time);
}

void TestUtcTime::timeAndAge_data() {
    QTest::addColumn<UtcMilliseconds>("now");
    QTest::addColumn<QString>("text");
    // The record of 10:20:02 UTC, seen at these times.
    QTest::newRow("same second") << utc(2026, 11, 21, 10, 20, 2, 900) << "10:20:02 UTC, 0 s ago";
    QTest::newRow("seconds") << utc(2026, 11, 21, 10, 20, 6, 10) << "10:20:02 UTC, 4 s ago";
    QTest::newRow("59 s") << utc(2026, 11, 21, 10, 21, 1) << "10:20:02 UTC, 59 s ago";
    // At 60 s the unit becomes minutes.
    QTest::newRow("a minute") << utc(2026, 11, 21, 10, 21, 2) << "10:20:02 UTC, 1 min ago";
    // 3599 s is cut to 59 min, not rounded to an hour.
    QTest::newRow("minutes, cut") << utc(2026, 11, 21, 11, 20, 1) << "10:20:02 UTC, 59 min ago";
    QTest::newRow("hours") << utc(2026, 11, 21, 13, 20, 2) << "10:20:02 UTC, 3 h ago";
    // One second short of two days, 172799 s, is cut to 1 d.
    QTest::newRow("days") << utc(2026, 11, 23, 10, 20, 1) << "10:20:02 UTC, 1 d ago";
    // When now is before the record, the age is told as time to come.
    QTest::newRow("station clock ahead") << utc(2026, 11, 21, 10, 19, 58) << "10:20:02 UTC, in 4 s";
}

void TestUtcTime::timeAndAge() {
    QFETCH(UtcMilliseconds, now);
    QFETCH(QString, text);
    // The record is floored to whole seconds, the precision a UtcSeconds holds.
    const core::UtcSeconds record = chrono::floor<chrono::seconds>(utc(2026, 11, 21, 10, 20, 2));
    QCOMPARE(QString::fromStdString(
                 core::utcTimeAndAgeText(record, chrono::system_clock::time_point{now})),
             text);
}

QTEST_GUILESS_MAIN(TestUtcTime)
#include "test_utc_time.moc"
