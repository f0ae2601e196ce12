// SPDX-License-Identifier: GPL-3.0-or-later
// The station's settings come back as saved, and nonsense in the file gives
// the defaults rather than a wrong station or archive.
#include "live/station_settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using vantorel::core::StationPosition;
using vantorel::live::ArchiveSettings;
using vantorel::live::SidsSettings;
using vantorel::live::StationSettings;

// Points the user's configuration folder at a temporary directory, then saves and loads the
// station, archive and SIDS settings through their own save() and load() and checks what comes
// back. initTestCase must run before any QSettings is made, because the folder is looked up only
// once. init then deletes the settings file before every test function and data row, so no case
// sees another case's values. effectivePosition is checked row by row: a given position, a
// locator's centre, or nothing.
class TestStationSettings final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void defaultsWhenNothingWasSaved();
    void savedSettingsComeBack();
    void nonsenseGivesTheDefaults();
    void effectivePosition_data();
    void effectivePosition();

private:
    // nonsenseGivesTheDefaults writes its raw text straight to this path. If it differed from
    // where load() reads, that test would get defaults from a missing file and pass without
    // checking anything.
    QString settingsFile() const { return m_configuration.filePath(u"vantorel/vantorel.ini"_qs); }

    // Lives as long as the test object, so the folder stays put across all cases and is removed at
    // the end.
    QTemporaryDir m_configuration;
};

void TestStationSettings::initTestCase() {
    QVERIFY(m_configuration.isValid());
    // Before the first QSettings: the user's folder is looked up once.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configuration.path()));
}

void TestStationSettings::init() {
    // Runs before each test function and each data row. Removing a file that is not there simply
    // returns false, so the first case needs no special handling.
    QFile::remove(settingsFile());
}

void TestStationSettings::defaultsWhenNothingWasSaved() {
    const StationSettings station = StationSettings::load();
    QVERIFY(station.callsign.isEmpty());
    QVERIFY(!station.effectivePosition());
    const ArchiveSettings archive = ArchiveSettings::load();
    QVERIFY(archive.location.isEmpty());
    QVERIFY(archive.liveReception);
    const SidsSettings sids = SidsSettings::load();
    QVERIFY(!sids.sending);
    QVERIFY(sids.serverUrls.isEmpty());
    QVERIFY(!sids.noradId);
}

void TestStationSettings::savedSettingsComeBack() {
    StationSettings station;
    station.callsign = u"QZ9GS"_qs;
    station.locator = u"JN49gr"_qs;
    // Latitude first, then longitude; a negative longitude checks that the sign survives the round
    // trip.
    station.position = StationPosition{49.73145, -8.95564};
    station.save();
    ArchiveSettings archive;
    archive.location = u"postgresql://station@archive.example.org/mission"_qs;
    archive.liveReception = false;
    archive.save();
    SidsSettings sids;
    sids.sending = true;
    sids.serverUrls = {u"https://db.example.org/api/telemetry/"_qs,
                       u"http://team.example:8040/"_qs};
    sids.noradId = 99999;
    sids.save();

    const StationSettings stationBack = StationSettings::load();
    QCOMPARE(stationBack.callsign, station.callsign);
    QCOMPARE(stationBack.locator, station.locator);
    QVERIFY(stationBack.position == station.position);
    const ArchiveSettings archiveBack = ArchiveSettings::load();
    QCOMPARE(archiveBack.location, archive.location);
    QCOMPARE(archiveBack.liveReception, false);
    const SidsSettings sidsBack = SidsSettings::load();
    QCOMPARE(sidsBack.sending, true);
    QCOMPARE(sidsBack.serverUrls, sids.serverUrls);
    QCOMPARE(sidsBack.noradId, std::optional(99999));

    // A position taken away stays away.
    station.position.reset();
    station.save();
    QVERIFY(!StationSettings::load().position);
}

void TestStationSettings::nonsenseGivesTheDefaults() {
    QVERIFY(QDir().mkpath(m_configuration.filePath(u"vantorel"_qs)));
    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Latitude 91 lies outside the range of -90 to 90, a NORAD id of -5 is negative, and an empty
    // serverUrls value must load as an empty list, not as a list holding one empty string.
    file.write("[station]\nlatitude=91\nlongitude=8\n"
               "[sids]\nnoradId=-5\nserverUrls=\n");
    file.close();
    // One bad coordinate discards the whole position, even though longitude 8 on its own is valid.
    QVERIFY(!StationSettings::load().position);
    QVERIFY(!SidsSettings::load().noradId);
    QVERIFY(SidsSettings::load().serverUrls.isEmpty());
}

void TestStationSettings::effectivePosition_data() {
    QTest::addColumn<QString>("locator");
    QTest::addColumn<bool>("given");
    QTest::addColumn<double>("latitude");
    // AA00 is a well-formed locator, so getting latitude 10 back proves the given position beat
    // it.
    QTest::newRow("given wins over the locator") << "AA00" << true << 10.0;
    // In Maidenhead, the second letter N gives 13 × 10 − 90 = 40°, and the digit 9 adds 9°. That
    // makes the square 49° to 50°, whose centre is 49.5.
    QTest::newRow("locator's centre") << "JN49" << false << 49.5;
    // Maidenhead fields only run from A to R, so ZZ99 cannot be decoded. NaN marks a row where no
    // position is expected.
    QTest::newRow("no valid locator") << "ZZ99" << false << qQNaN();
}

void TestStationSettings::effectivePosition() {
    QFETCH(QString, locator);
    QFETCH(bool, given);
    QFETCH(double, latitude);
    StationSettings station;
    station.locator = locator;
    if (given) {
        station.position = StationPosition{10.0, 20.0};
    }
    const auto position = station.effectivePosition();
    QCOMPARE(position.has_value(), !qIsNaN(latitude));
    if (position) {
        QCOMPARE(position->latitude, latitude);
    }
}

QTEST_GUILESS_MAIN(TestStationSettings)
#include "test_station_settings.moc"
