// SPDX-License-Identifier: GPL-3.0-or-later
// The times vantorel-archive takes after --from and --to.
#include "archiver/time_argument.h"

#include <QTest>

using namespace vantorel;
using archiver::RangeEnd;

namespace {

// 2026-11-21 10:12:42.560 UTC.
const core::UtcMilliseconds Now{std::chrono::milliseconds{1'795'255'962'560}};

// An empty result becomes -1, so one qint64 column holds both the expected time and the rows where
// the text must be refused.
qint64 msOf(const std::optional<core::UtcMilliseconds>& time) {
    return time ? time->time_since_epoch().count() : -1;
}

} // namespace

class TestTimeArgument final : public QObject {
    Q_OBJECT

private slots:
    void times_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("asEnd");
        QTest::addColumn<qint64>("ms");

        // Expected values are built from Now. A day is 86,400,000 ms, so -24h must land exactly
        // where one day back would.
        const qint64 now = Now.time_since_epoch().count();
        const qint64 day = 86'400'000;
        const qint64 midnight = 1'795'219'200'000; // 2026-11-21 00:00:00
        QTest::newRow("now") << "now" << false << now;
        // As the end of a range, a time comes back one millisecond later, so the instant itself
        // lies inside: now + 1.
        QTest::newRow("now as the end takes it in") << "now" << true << now + 1;
        QTest::newRow("days back") << "-7d" << false << now - 7 * day;
        QTest::newRow("hours back") << "-24h" << false << now - day;
        QTest::newRow("minutes back") << "-30m" << false << now - 1'800'000;
        QTest::newRow("seconds back") << "-90s" << false << now - 90'000;
        QTest::newRow("weeks back") << "-2w" << false << now - 14 * day;
        QTest::newRow("a date from its start") << "2026-11-21" << false << midnight;
        // A bare date as the end reaches the next midnight, which takes the whole day in.
        QTest::newRow("a date to its end") << "2026-11-21" << true << midnight + day;
        QTest::newRow("a date with Z") << "2026-11-21Z" << true << midnight + day;
        // 10:12:42 is 10 × 3,600,000 + 12 × 60,000 + 42 × 1,000 = 36,762,000 ms past midnight.
        QTest::newRow("a time") << "2026-11-21T10:12:42Z" << false << midnight + 36'762'000;
        QTest::newRow("a time as the end takes it in")
            << "2026-11-21T10:12:42Z" << true << midnight + 36'762'001;
        // Seconds may be left out and a blank may stand for T: 10:12 is 36,720,000 ms past
        // midnight.
        QTest::newRow("minutes and a blank")
            << "2026-11-21 10:12" << false << midnight + 36'720'000;
        QTest::newRow("a fraction") << "2026-11-21T10:12:42.5" << false << midnight + 36'762'500;
        // Every row from here on expects -1, because the parser must refuse each of these texts.
        QTest::newRow("a word") << "yesterday" << false << qint64{-1};
        QTest::newRow("forward in time") << "+7d" << false << qint64{-1};
        QTest::newRow("an unknown unit") << "-7y" << false << qint64{-1};
        QTest::newRow("no number") << "-d" << false << qint64{-1};
        QTest::newRow("a local offset") << "2026-11-21T10:12:42+01:00" << false << qint64{-1};
        QTest::newRow("no such day") << "2026-02-30" << false << qint64{-1};
    }

    // Both sides of the result are checked: a time comes with an empty error, and a refusal comes
    // with a message that quotes the text given.
    void times() {
        QFETCH(QString, text);
        QFETCH(bool, asEnd);
        QFETCH(qint64, ms);
        std::string error;
        const auto time = archiver::parseTimeArgument(
            text.toStdString(), asEnd ? RangeEnd::To : RangeEnd::From, Now, error);
        QCOMPARE(msOf(time), ms);
        QCOMPARE(error.empty(), ms >= 0);
        if (!time) {
            QVERIFY(error.find(text.toStdString()) != std::string::npos);
        }
    }
};

QTEST_GUILESS_MAIN(TestTimeArgument)
#include "test_time_argument.moc"
