// SPDX-License-Identifier: GPL-3.0-or-later
// A station's position, typed as degrees or named by its locator.
#include "core/station_position.h"

#include <QTest>

#include <clocale>
#include <optional>

using vantorel::core::StationPosition;
namespace core = vantorel::core;

// The metatype lets an optional position be a QTest data column, with an empty optional meaning
// the text is rejected.
Q_DECLARE_METATYPE(std::optional<StationPosition>)

class TestStationPosition final : public QObject {
    Q_OBJECT

private slots:
    void degrees_data();
    void degrees();
    void locators_data();
    void locators();
    void textIsTheSameInEveryLocale();
};

void TestStationPosition::degrees_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<StationPosition>>("position");
    // Text is latitude first, then longitude, separated by a comma.
    QTest::newRow("north east") << "49.73145,8.95564"
                                << std::optional(StationPosition{49.73145, 8.95564});
    // Blanks around the numbers and a leading '+' are accepted.
    QTest::newRow("south west, blanks, plus")
        << " -33.5 , +151.25 " << std::optional(StationPosition{-33.5, 151.25});
    // The range limits are inclusive: latitude 90 and longitude -180 are accepted.
    QTest::newRow("poles and date line") << "90,-180" << std::optional(StationPosition{90, -180});
    const std::optional<StationPosition> none;
    QTest::newRow("latitude beyond a pole") << "90.5,8" << none;
    QTest::newRow("longitude beyond 180") << "49,180.01" << none;
    QTest::newRow("one number") << "49.7" << none;
    // A decimal comma produces four comma-separated parts, which is rejected instead of being read
    // as 49.7, 8.9.
    QTest::newRow("decimal comma") << "49,7,8,9" << none;
    QTest::newRow("words") << "north,east" << none;
    // Exponent notation is rejected even though the value 49 would be in range.
    QTest::newRow("exponent") << "4.9e1,8" << none;
    QTest::newRow("empty") << "" << none;
}

void TestStationPosition::degrees() {
    QFETCH(QString, text);
    QFETCH(std::optional<StationPosition>, position);
    QCOMPARE(core::parseStationPosition(text.toStdString()), position);
}

void TestStationPosition::locators_data() {
    QTest::addColumn<QString>("locator");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    // The expected position is the centre of the named cell. Field J N spans longitude 0 to 20 and
    // latitude 40 to 50, so its centre is 10, 45.
    QTest::newRow("field") << "JN" << 45.0 << 10.0;
    // Square 4 9 narrows this to longitude 8 to 10 and latitude 49 to 50, giving the centre 9,
    // 49.5.
    QTest::newRow("square") << "JN49" << 49.5 << 9.0;
    // Subsquare g (index 6) spans longitude 8.5 to 8.5833, and r (index 17) spans latitude 49.7083
    // to 49.75, giving the centres 8.54166 and 49.72916.
    QTest::newRow("subsquare") << "JN49gr" << 49.72916 << 8.54166;
    QTest::newRow("lower case") << "jn49GR" << 49.72916 << 8.54166;
    // The extended digits 5 5 split the subsquare into tenths: longitude 8.54167 to 8.55 and
    // latitude 49.72917 to 49.73333, with centres 8.54583 and 49.73125.
    QTest::newRow("extended square") << "JN49gr55" << 49.73125 << 8.54583;
    // The lowest cell's centre lies half a subsquare in from -180 and -90: -180 + 2.5/60 =
    // -179.95833.
    QTest::newRow("south west corner") << "AA00aa" << -89.97916 << -179.95833;
    QTest::newRow("north east corner") << "RR99xx" << 89.97916 << 179.95833;
    // NaN marks a locator that must be rejected. Field letters stop at R and subsquare letters at
    // X.
    QTest::newRow("field beyond R") << "SN49" << qQNaN() << qQNaN();
    QTest::newRow("letter for a digit") << "JNx9" << qQNaN() << qQNaN();
    QTest::newRow("subsquare beyond X") << "JN49yr" << qQNaN() << qQNaN();
    QTest::newRow("odd length") << "JN4" << qQNaN() << qQNaN();
    QTest::newRow("too long") << "JN49gr55aa" << qQNaN() << qQNaN();
    QTest::newRow("empty") << "" << qQNaN() << qQNaN();
}

void TestStationPosition::locators() {
    QFETCH(QString, locator);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    const auto position = core::positionOfLocator(locator.toStdString());
    // isMaidenheadLocator and positionOfLocator must agree on every row.
    QCOMPARE(core::isMaidenheadLocator(locator.toStdString()), !qIsNaN(latitude));
    QCOMPARE(position.has_value(), !qIsNaN(latitude));
    if (position) {
        // The tolerance covers the expected values being cut to five decimals.
        QVERIFY(qAbs(position->latitude - latitude) < 1e-4);
        QVERIFY(qAbs(position->longitude - longitude) < 1e-4);
    }
}

void TestStationPosition::textIsTheSameInEveryLocale() {
    // A window runs under the user's locale, where the decimal point may be a comma.
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    const StationPosition position{-33.86785, 151.20732};
    const std::string text = core::stationPositionText(position);
    // The numeric locale is set back to "C" before the comparisons.
    std::setlocale(LC_NUMERIC, "C");
    QCOMPARE(QString::fromStdString(text), QStringLiteral("-33.86785,151.20732"));
    // The written text must parse back to exactly the same position.
    QCOMPARE(core::parseStationPosition(text), std::optional(position));
    if (!german) {
        QWARN("no German locale here: only the C locale was tried");
    }
}

QTEST_GUILESS_MAIN(TestStationPosition)
#include "test_station_position.moc"
