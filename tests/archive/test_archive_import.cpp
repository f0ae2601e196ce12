// SPDX-License-Identifier: GPL-3.0-or-later
// The archive's writing and reading, on a SQLite file and on a PostgreSQL
// server alike: imports and their counts, one transmission heard by several
// stations, idempotence, passes, records as the decoder gives them, trends,
// and what survives a full disk and a lost connection.
#include "archive/archive.h"
#include "archive/archive_statistics.h"
#include "archive/archive_writer.h"
#include "archive/log_import.h"
#include "archive/pass_list.h"
#include "archive/record_query.h"
#include "archive/trend_query.h"
#include "core/kiss_encoder.h"
#include "core/kiss_reader.h"
#include "core/telemetry_store.h"
#include "export/csv_writer.h"
#include "export/json_text.h"
#include "tests/support/archive_backends.h"
#include "tests/support/archive_logs.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/recording_listener.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <limits>
#include <sys/stat.h>

using namespace vantorel;
using archive::Archive;
using archive::ArchiveLocation;
using archive::ArchiveWriter;
using archive::LogImport;
using testsupport::ArchiveTestStart;
using testsupport::TimedFrame;

namespace {

// Times in the archive are in milliseconds; the test logs are written in whole seconds, so these
// multiply by Ms.
constexpr std::int64_t Ms = 1000;

// A range from 0 to half the largest int64, wide enough to hold every time these tests write.
archive::TimeRange everything() {
    return {0, std::numeric_limits<std::int64_t>::max() / 2};
}

// On failure it only warns and returns the default counts, so the QCOMPARE that follows fails with
// a number rather than stopping here.
archive::ArchiveStatistics statisticsOf(Archive& archive) {
    archive::ArchiveStatistics statistics;
    std::string error;
    if (!archive::readStatistics(archive, statistics, error)) {
        qWarning("statistics: %s", error.c_str());
    }
    return statistics;
}

// Like statisticsOf, a failed read only warns and yields an empty list. A station given restricts
// the passes to that station.
std::vector<archive::PassInfo> passesOf(Archive& archive,
                                        const std::optional<std::string>& station = {}) {
    std::vector<archive::PassInfo> passes;
    std::string error;
    if (!archive::PassList::read(archive, everything(), station, passes, error)) {
        qWarning("passes: %s", error.c_str());
    }
    return passes;
}

// The records of a kind as the CSV file has them.
std::string archivedCsv(Archive& archive, core::ChannelGroup group) {
    // Each record's millisecond time is formatted as the UTC timestamp text the decoder writes, so
    // lines from the archive and from the decoder can be compared as strings.
    std::string csv;
    exports::appendCsvHeader(csv, group);
    archive::RecordQuery query(archive);
    core::TelemetryRecord record;
    query.records(group, everything(), [&](const archive::ArchivedRecord& archived) {
        record.timestamp = core::TimestampText(core::utcTimestampText(
            core::UtcMilliseconds{std::chrono::milliseconds{archived.timeMs}}));
        record.values = archived.values;
        exports::appendCsvLine(csv, group, record, '.');
        return true;
    });
    return csv;
}

// The records of a kind as the decoder's reading of log gives them.
std::string decodedCsv(const std::string& log, core::ChannelGroup group) {
    core::TelemetryStore store;
    store.resetCounts();
    testsupport::RecordingListener listener;
    core::KissReader reader(store, listener);
    reader.readKissBytes(testsupport::bytesOf(log));
    std::string csv;
    exports::appendCsvHeader(csv, group);
    // The store's slots count from 1, up to and including count(group).
    for (int slot = 1; slot <= store.count(group); ++slot) {
        exports::appendCsvLine(csv, group, store.record(group, slot), '.');
    }
    return csv;
}

// The data frames of log as the reader takes them, as a live session would
// hand them to the archive.
std::vector<std::vector<std::uint8_t>> dataFramesOf(const std::string& log) {
    core::TelemetryStore store;
    testsupport::RecordingListener listener;
    listener.framesWanted = true;
    core::KissReader reader(store, listener);
    reader.readKissBytes(testsupport::bytesOf(log));
    std::vector<std::vector<std::uint8_t>> frames;
    for (const auto& frame : listener.frames) {
        // Timestamp frames are left out by their first byte, the KISS command; what remains are
        // the data frames that a live writer is given.
        if (frame.front() != core::kiss::TimestampCommand) {
            frames.push_back(frame);
        }
    }
    return frames;
}

std::int64_t countOf(const std::vector<archive::TrendBucket>& buckets) {
    std::int64_t count = 0;
    for (const auto& bucket : buckets) {
        count += bucket.count;
    }
    return count;
}

} // namespace

class TestArchiveImport final : public QObject {
    Q_OBJECT

public:
    // An empty archive on the current backend, made on first use.
    std::unique_ptr<Archive> freshArchive(const archive::ArchiveSettings& settings = {}) {
        QFETCH_GLOBAL(QString, backend);
        m_location = testsupport::ArchiveBackends::freshLocation(backend, m_dir);
        std::string error;
        auto opened = Archive::open(*ArchiveLocation::fromText(m_location), Archive::Access::Create,
                                    error, settings);
        if (!opened) {
            qWarning("cannot open %s: %s", m_location.c_str(), error.c_str());
        }
        return opened;
    }

    archive::ImportResult importLog(Archive& archive, const std::string& log,
                                    const std::string& station, const std::string& name) {
        LogImport import(archive, station);
        return import.importBytes(testsupport::bytesOf(log), name);
    }

    // A station's log of these frames, imported.
    archive::ImportResult importFrames(Archive& archive, const std::vector<TimedFrame>& frames,
                                       const std::string& station, const std::string& name) {
        return importLog(archive, testsupport::archiveTestLog(frames), station, name);
    }

private slots:
    void initTestCase_data() { testsupport::addArchiveBackendRows(); }
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Six frames in all: numbered frame 0 comes before any timestamp and stays untimed, then 2, 3
    // and 9, one packet of no known type, and 4 after a second timestamp 5 s later. The even
    // numbers 0, 2 and 4 are EPS records, so newRecords is {3, 1, 1}.
    void importKeepsEveryFrameWithTheTimeOfItsLog() {
        auto archive = freshArchive();
        QVERIFY(archive);
        tools::KissLogBuilder log;
        testsupport::appendNumberedFrame(log, 0); // before the first timestamp
        log.timestamp(testsupport::stationTimestamp(ArchiveTestStart) + ";437.505 MHz");
        testsupport::appendNumberedFrame(log, 2);
        testsupport::appendNumberedFrame(log, 3);
        testsupport::appendNumberedFrame(log, 9);
        // The unknown packet still counts as a frame (6 frames in all) but adds no record.
        log.data(std::string("\x01\x42\x00\x01", 4)); // a packet of no known type
        log.timestamp(testsupport::stationTimestamp(ArchiveTestStart + 5));
        testsupport::appendNumberedFrame(log, 4);

        const auto result = importLog(*archive, log.bytes(), "QZ9GS", "pass.kss");
        QVERIFY2(result.ok, result.errorString.c_str());
        QCOMPARE(result.counts.frames, std::int64_t{6});
        QCOMPARE(result.counts.newFrames, std::int64_t{6});
        QCOMPARE(result.counts.untimed, std::int64_t{1});
        QCOMPARE(result.counts.newRecords, (std::array<std::int64_t, 3>{3, 1, 1}));

        const auto statistics = statisticsOf(*archive);
        QCOMPARE(statistics.frames, std::int64_t{6});
        QCOMPARE(statistics.untimedFrames, std::int64_t{1});
        QCOMPARE(statistics.records, (std::array<std::int64_t, 3>{3, 1, 1}));
        // First and last times come from the two timestamps, in ms; the untimed frame 0 plays no
        // part in them.
        QCOMPARE(statistics.firstTime.value_or(0), ArchiveTestStart * Ms);
        QCOMPARE(statistics.lastTime.value_or(0), (ArchiveTestStart + 5) * Ms);

        // The untimed record is in no range of time: two EPS records have times.
        const auto passes = passesOf(*archive);
        QCOMPARE(passes.size(), std::size_t{1});
        // Five frames in the pass: all six but the untimed one.
        QCOMPARE(passes[0].frames, std::int64_t{5});
        QCOMPARE(passes[0].records[0].count(), std::int64_t{2});
        QCOMPARE(passes[0].stations.size(), std::size_t{1});
        QCOMPARE(passes[0].stations[0].callsign, std::string("QZ9GS"));
        QCOMPARE(passes[0].stations[0].receptions, std::int64_t{5});
        archive::TrendQuery trend(*archive);
        std::vector<archive::TrendBucket> buckets;
        QVERIFY(trend.read(6, everything(), 10, buckets));
        // The trend of channel 6 counts only the two timed EPS records, from frames 2 and 4.
        QCOMPARE(countOf(buckets), std::int64_t{2});
    }

    void grSatellitesTimesToo() {
        auto archive = freshArchive();
        QVERIFY(archive);
        // gr-satellites marks each frame with its reception time in ms, big-endian.
        const auto millisecondStamp = [](std::int64_t ms) {
            std::string stamp(8, '\0');
            // Writes the lowest byte last and shifts right by 8 each step, giving 8 bytes
            // big-endian: a value of 0x0102 ends in the bytes 01 02.
            for (int i = 7; i >= 0; --i, ms >>= 8) {
                stamp[static_cast<std::size_t>(i)] = static_cast<char>(ms & 0xFF);
            }
            return stamp;
        };
        tools::KissLogBuilder log;
        log.frame(core::kiss::TimestampCommand, millisecondStamp(ArchiveTestStart * Ms + 250));
        testsupport::appendNumberedFrame(log, 2);
        log.frame(core::kiss::TimestampCommand, millisecondStamp(ArchiveTestStart * Ms + 61'999));
        testsupport::appendNumberedFrame(log, 4);
        const auto result = importLog(*archive, log.bytes(), "QZ9GS", "gr-satellites.kss");
        QVERIFY2(result.ok, result.errorString.c_str());
        QCOMPARE(result.counts.untimed, std::int64_t{0});
        // The reader's time of them: to the second.
        std::vector<std::int64_t> times;
        archive::RecordQuery query(*archive);
        QVERIFY(query.records(core::ChannelGroup::Eps, everything(), [&](const auto& record) {
            times.push_back(record.timeMs);
            return true;
        }));
        // The reader keeps whole seconds only: +250 ms falls to the start's second, and +61 999 ms
        // to +61 s.
        QCOMPARE(times,
                 (std::vector<std::int64_t>{ArchiveTestStart * Ms, (ArchiveTestStart + 61) * Ms}));
    }

    void recordsAreTheDecodersRecords() {
        auto archive = freshArchive();
        QVERIFY(archive);
        const QByteArray sample = testsupport::readFile(QStringLiteral(VANTOREL_SAMPLE_PASS));
        const std::string log(sample.constData(), static_cast<std::size_t>(sample.size()));
        const auto result = importLog(*archive, log, "QZ9GS", "vantorel-pass.kss");
        QVERIFY2(result.ok, result.errorString.c_str());
        // The sample log holds 243 frames; each kind's records must then read back as the same CSV
        // text as the decoder's own store gives.
        QCOMPARE(result.counts.frames, std::int64_t{243});
        for (const auto group :
             {core::ChannelGroup::Eps, core::ChannelGroup::Radio, core::ChannelGroup::Status}) {
            QCOMPARE(archivedCsv(*archive, group), decodedCsv(log, group));
        }

        // All kinds in one go, as a pass is opened: the same records, in order.
        std::array<std::string, 3> csv;
        for (const auto group :
             {core::ChannelGroup::Eps, core::ChannelGroup::Radio, core::ChannelGroup::Status}) {
            exports::appendCsvHeader(csv[static_cast<std::size_t>(group)], group);
        }
        std::int64_t previous = 0;
        archive::RecordQuery query(*archive);
        // The callback answers false at the first frame id not above the one before it, so records
        // of all kinds must come in the order of their frames.
        QVERIFY(query.records(everything(), [&](const archive::ArchivedRecord& archived) {
            core::TelemetryRecord record;
            record.timestamp = core::TimestampText(core::utcTimestampText(
                core::UtcMilliseconds{std::chrono::milliseconds{archived.timeMs}}));
            record.values = archived.values;
            exports::appendCsvLine(csv[static_cast<std::size_t>(archived.group)], archived.group,
                                   record, '.');
            const bool inOrder = archived.frameId > previous;
            previous = archived.frameId;
            return inOrder;
        }));
        for (const auto group :
             {core::ChannelGroup::Eps, core::ChannelGroup::Radio, core::ChannelGroup::Status}) {
            QCOMPARE(csv[static_cast<std::size_t>(group)], decodedCsv(log, group));
        }
    }

    void theSameFileTwiceAddsNothing() {
        auto archive = freshArchive();
        QVERIFY(archive);
        const std::string log =
            testsupport::archiveTestLog(testsupport::framesEvery(0, 40, ArchiveTestStart, 3));
        QVERIFY(importLog(*archive, log, "QZ9GS", "pass.kss").ok);
        const auto before = statisticsOf(*archive);

        // The same name and the same bytes are recognised as a file already imported: all 40
        // frames counted, all 40 already archived.
        const auto again = importLog(*archive, log, "QZ9GS", "pass.kss");
        QVERIFY(again.ok);
        QVERIFY(again.sameFileImported);
        QCOMPARE(again.counts.frames, std::int64_t{40});
        QCOMPARE(again.counts.alreadyArchived, std::int64_t{40});

        // The same frames in another file (a stray byte more) are told apart
        // frame by frame: the same receptions.
        const auto copy = importLog(*archive, log + "\x07", "QZ9GS", "copy.kss");
        QVERIFY(copy.ok);
        QVERIFY(!copy.sameFileImported);
        QCOMPARE(copy.counts.alreadyArchived, std::int64_t{40});
        QCOMPARE(copy.counts.newFrames, std::int64_t{0});

        const auto after = statisticsOf(*archive);
        QCOMPARE(after.frames, std::int64_t{before.frames});
        QCOMPARE(after.receptions, std::int64_t{before.receptions});
        // The sources grow by one, from the copy alone: the repeated import of pass.kss added
        // none.
        QCOMPARE(after.sources, before.sources + 1);
    }

    void oneTransmissionManyStations_data() {
        QTest::addColumn<QString>("station");
        QTest::addColumn<int>("offsetSeconds");
        QTest::addColumn<int>("newFrames");
        QTest::addColumn<int>("addedReceptions");
        QTest::addColumn<int>("alreadyArchived");

        // The rows set the tolerances: another station's reception matches the same transmission
        // at 4 minutes apart but not at 6, the same station's at 1 s later or 2 s earlier but not
        // at 3 s.
        QTest::newRow("another station, the same second") << "DL0ABC" << 0 << 0 << 12 << 0;
        QTest::newRow("another station, 4 minutes later") << "DL0ABC" << 240 << 0 << 12 << 0;
        QTest::newRow("another station, 6 minutes later") << "DL0ABC" << 360 << 12 << 0 << 0;
        QTest::newRow("the same station, 1 s later") << "QZ9GS" << 1 << 0 << 0 << 12;
        QTest::newRow("the same station, 2 s earlier") << "QZ9GS" << -2 << 0 << 0 << 12;
        QTest::newRow("the same station, 3 s later") << "QZ9GS" << 3 << 12 << 0 << 0;
        QTest::newRow("the same station, 10 minutes later") << "QZ9GS" << 600 << 12 << 0 << 0;
    }

    void oneTransmissionManyStations() {
        QFETCH(QString, station);
        QFETCH(int, offsetSeconds);
        QFETCH(int, newFrames);
        QFETCH(int, addedReceptions);
        QFETCH(int, alreadyArchived);
        auto archive = freshArchive();
        QVERIFY(archive);
        // The first log is 12 frames, 10 s apart, heard by QZ9GS.
        QVERIFY(importFrames(*archive, testsupport::framesEvery(0, 12, ArchiveTestStart, 10),
                             "QZ9GS", "first.kss")
                    .ok);
        const auto second = importFrames(
            *archive, testsupport::framesEvery(0, 12, ArchiveTestStart + offsetSeconds, 10),
            station.toStdString(), "second.kss");
        QVERIFY2(second.ok, second.errorString.c_str());
        QCOMPARE(second.counts.newFrames, std::int64_t{newFrames});
        QCOMPARE(second.counts.addedReceptions, std::int64_t{addedReceptions});
        QCOMPARE(second.counts.alreadyArchived, std::int64_t{alreadyArchived});

        const auto statistics = statisticsOf(*archive);
        // A new frame is a new transmission with its own reception; an added reception is another
        // station hearing a frame already kept. At 6 minutes, 24 frames and 24 receptions.
        QCOMPARE(statistics.frames, std::int64_t{12 + newFrames});
        QCOMPARE(statistics.receptions, std::int64_t{12 + newFrames + addedReceptions});
        // Records follow transmissions, not receptions.
        archive::TrendQuery trend(*archive);
        std::vector<archive::TrendBucket> buckets;
        QVERIFY(trend.read(6, everything(), 1, buckets));
        // Only the even-numbered frames give EPS records, so channel 6 counts half the
        // transmissions: 12 at first, 24 after 12 new frames give 12.
        QCOMPARE(countOf(buckets), std::int64_t{(12 + newFrames) / 2});

        // Each station is counted in the passes it heard.
        std::int64_t heardBySecond = 0;
        for (const auto& pass : passesOf(*archive, station.toStdString())) {
            for (const auto& heard : pass.stations) {
                heardBySecond += heard.callsign == station.toStdString() ? heard.receptions : 0;
            }
        }
        const bool sameStation = station == QLatin1String("QZ9GS");
        // QZ9GS heard its first 12 in any case; another station heard its added receptions. Either
        // way the new frames are its too: DL0ABC 6 minutes later has 0 + 12.
        QCOMPARE(heardBySecond, std::int64_t{(sameStation ? 12 : addedReceptions) + newFrames});
    }

    void aRecordingAfterItsLiveSessionAddsNothing() {
        auto archive = freshArchive();
        QVERIFY(archive);
        const auto frames = testsupport::framesEvery(0, 20, ArchiveTestStart, 2);
        const std::string recording = testsupport::archiveTestLog(frames);
        {
            // The live session heard each frame a few hundred ms into its
            // second, and wrote them a few at a time.
            ArchiveWriter live(
                *archive, {archive::SourceKind::LiveSession, "localhost:8001", "QZ9GS", -1, {}},
                ArchiveWriter::Mode::Live);
            int appended = 0;
            for (const auto& frame : dataFramesOf(recording)) {
                // Each frame is given as heard 430 ms into its second, unlike the whole seconds
                // the recording's timestamps carry.
                const std::int64_t time =
                    frames[static_cast<std::size_t>(appended)].seconds * Ms + 430;
                QVERIFY(live.append(frame, time));
                // Committed every third frame, and once more after the loop for the last two of
                // the 20.
                if (++appended % 3 == 0) {
                    QVERIFY2(live.commit(), live.errorString().c_str());
                }
            }
            QVERIFY(live.commit());
            QCOMPARE(live.counts().newFrames, std::int64_t{20});
        }
        const auto imported = importLog(*archive, recording, "QZ9GS", "recording.kss");
        QVERIFY(imported.ok);
        QCOMPARE(imported.counts.frames, std::int64_t{20});
        // The recording's times, 430 ms off the live ones, still match, so nothing it holds is
        // new.
        QCOMPARE(imported.counts.alreadyArchived, std::int64_t{20});
        QCOMPARE(statisticsOf(*archive).frames, std::int64_t{20});
    }

    void equalFramesOfOneLogStayTwo() {
        auto archive = freshArchive();
        QVERIFY(archive);
        // Two identical frames at the same second in one log are two transmissions, not one heard
        // twice: 2 new frames, 2 EPS records of frame 4.
        const auto result = importLog(
            *archive, testsupport::archiveTestLog({{4, ArchiveTestStart}, {4, ArchiveTestStart}}),
            "QZ9GS", "twice.kss");
        QVERIFY(result.ok);
        QCOMPARE(result.counts.newFrames, std::int64_t{2});
        QCOMPARE(statisticsOf(*archive).records[0], std::int64_t{2});
    }

    void framesWithoutTimeStayOutOfPassesAndTrends() {
        auto archive = freshArchive();
        QVERIFY(archive);
        tools::KissLogBuilder log;
        // Six numbered frames, 0 to 5, with no timestamp anywhere in the log; the even ones, 0, 2
        // and 4, are the 3 EPS records.
        for (int number = 0; number < 6; ++number) {
            testsupport::appendNumberedFrame(log, number);
        }
        const auto result = importLog(*archive, log.bytes(), "QZ9GS", "untimed.kss");
        QVERIFY(result.ok);
        QCOMPARE(result.counts.untimed, std::int64_t{6});
        const auto statistics = statisticsOf(*archive);
        QCOMPARE(statistics.frames, std::int64_t{6});
        QCOMPARE(statistics.untimedFrames, std::int64_t{6});
        QCOMPARE(statistics.records[0], std::int64_t{3});
        QVERIFY(!statistics.firstTime);
        QVERIFY(passesOf(*archive).empty());
        // Nothing lost: the same file is known, and adds nothing.
        const auto again = importLog(*archive, log.bytes(), "QZ9GS", "untimed.kss");
        QVERIFY(again.sameFileImported);
        QCOMPARE(statisticsOf(*archive).frames, std::int64_t{6});
    }

    void passesSplitAtGapsAndJoinWhenBridged() {
        auto archive = freshArchive();
        QVERIFY(archive);
        const std::int64_t minute = 60;
        // Eleven frames 30 s apart end at +5 minutes; the second log starts at +20, and the
        // 15-minute gap makes two passes.
        QVERIFY(importFrames(*archive, testsupport::framesEvery(0, 11, ArchiveTestStart, 30),
                             "QZ9GS", "a.kss")
                    .ok);
        QVERIFY(importFrames(*archive,
                             testsupport::framesEvery(100, 11, ArchiveTestStart + 20 * minute, 30),
                             "QZ9GS", "b.kss")
                    .ok);
        auto passes = passesOf(*archive);
        QCOMPARE(passes.size(), std::size_t{2});
        const std::int64_t firstId = passes[0].id;
        QCOMPARE(passes[0].lastTime, (ArchiveTestStart + 5 * minute) * Ms);
        QCOMPARE(passes[1].firstTime, (ArchiveTestStart + 20 * minute) * Ms);

        // Another station fills the gap: 7 minutes to each side.
        QVERIFY(importFrames(
                    *archive,
                    {{200, ArchiveTestStart + 12 * minute}, {202, ArchiveTestStart + 13 * minute}},
                    "DL0ABC", "bridge.kss")
                    .ok);
        passes = passesOf(*archive);
        QCOMPARE(passes.size(), std::size_t{1});
        const auto& pass = passes[0];
        // The joined pass keeps the id of the first pass.
        QCOMPARE(pass.id, firstId);
        QCOMPARE(pass.firstTime, ArchiveTestStart * Ms);
        QCOMPARE(pass.lastTime, (ArchiveTestStart + 25 * minute) * Ms);
        // 24 frames: 11 + 11 + 2. DL0ABC has its 2 receptions; QZ9GS has the other 22.
        QCOMPARE(pass.frames, std::int64_t{24});
        QCOMPARE(pass.stations.size(), std::size_t{2});
        QCOMPARE(pass.stations[0].callsign, std::string("DL0ABC"));
        QCOMPARE(pass.stations[0].receptions, std::int64_t{2});
        QCOMPARE(pass.stations[1].receptions, std::int64_t{22});
        // The merged summary: EPS numbers 0..10 step 2, 100..110, 200, 202.
        const auto& eps = pass.records[0];
        QCOMPARE(eps.count(), std::int64_t{14});
        // Channel 6 reads 7.000 V plus 0.001 per frame number, so number 0 gives the minimum 7.0
        // and number 202 the maximum 7.202.
        QCOMPARE(eps.channel(6).min, 7.0);
        QCOMPARE(eps.channel(6).max, 7.202);
    }

    void rollupsMergeWhateverOrderTheServerKeepsThemIn() {
        QFETCH_GLOBAL(QString, backend);
        auto archive = freshArchive();
        QVERIFY(archive);
        if (backend == QLatin1String(testsupport::PostgresBackend)) {
            // Rows in the order the table keeps them, as a large table's scans
            // give them: a block written anew comes after the others.
            QVERIFY(archive->database().execute(
                "SET enable_indexscan = off; SET enable_indexonlyscan = off; "
                "SET enable_bitmapscan = off"));
        }
        const std::int64_t minute = 60;
        // Three minutes of one station; then another station adds to the
        // first minute only (its block is written anew), and a third to all
        // three and a fourth.
        QVERIFY(importFrames(*archive, testsupport::framesEvery(0, 6, ArchiveTestStart, 30),
                             "QZ9GS", "a.kss")
                    .ok);
        QVERIFY(importFrames(*archive, testsupport::framesEvery(100, 2, ArchiveTestStart, 30),
                             "DL0ABC", "b.kss")
                    .ok);
        const auto third =
            importFrames(*archive, testsupport::framesEvery(200, 8, ArchiveTestStart + 10, 30),
                         "OK1XYZ", "c.kss");
        QVERIFY2(third.ok, third.errorString.c_str());
        archive::TrendQuery trend(*archive);
        std::vector<archive::TrendBucket> buckets;
        QVERIFY(trend.read(6, {ArchiveTestStart * Ms, (ArchiveTestStart + 4 * minute) * Ms}, 4,
                           buckets));
        QCOMPARE(buckets.size(), std::size_t{4});
        // Four one-minute buckets over the four minutes must hold all 8 records, 3 + 1 + 4, each
        // once however the rows came.
        QCOMPARE(countOf(buckets), std::int64_t{3 + 1 + 4});
    }

    void trendCountsEveryRecordOfItsRangeOnce_data() {
        QTest::addColumn<qint64>("fromSeconds");
        QTest::addColumn<qint64>("toSeconds");
        QTest::addColumn<int>("points");

        const qint64 start = ArchiveTestStart;
        // The rows reach from ranges wider than the data, at 100000 or 2 points, down to ranges
        // inside one minute and a single bucket, with edges cut inside blocks.
        QTest::newRow("whole days, records read") << start - 86400 << start + 2 * 86400 << 100000;
        QTest::newRow("whole days, day blocks") << start - 86400 << start + 3 * 86400 << 2;
        QTest::newRow("hours, cut inside blocks") << start + 1234 << start + 5 * 3600 + 17 << 7;
        QTest::newRow("minute blocks and edges") << start + 61 << start + 2 * 3600 - 59 << 100;
        QTest::newRow("within one minute") << start + 3 << start + 50 << 5;
        QTest::newRow("one bucket") << start << start + 10 * 3600 << 1;
    }

    void trendCountsEveryRecordOfItsRangeOnce() {
        QFETCH(qint64, fromSeconds);
        QFETCH(qint64, toSeconds);
        QFETCH(int, points);
        auto archive = freshArchive();
        QVERIFY(archive);
        // Passes of ten minutes, a frame every 7 s, every 3 hours.
        std::vector<TimedFrame> frames;
        // Six passes, each 86 frames 7 s apart (595 s), three hours apart, numbered from pass *
        // 100; the even numbers give 43 EPS records a pass.
        for (int pass = 0; pass < 6; ++pass) {
            const auto passFrames =
                testsupport::framesEvery(pass * 100, 86, ArchiveTestStart + pass * 3 * 3600, 7);
            frames.insert(frames.end(), passFrames.begin(), passFrames.end());
        }
        QVERIFY(importFrames(*archive, frames, "QZ9GS", "day.kss").ok);

        const archive::TimeRange range{fromSeconds * Ms, toSeconds * Ms};
        archive::ArchivedRecord expectedMin;
        std::int64_t expectedCount = 0;
        double expectedSum = 0;
        double minimum = std::numeric_limits<double>::infinity();
        double maximum = -minimum;
        archive::RecordQuery records(*archive);
        // The expected figures come straight from the records in the range: how many, their sum,
        // least and greatest value of channel 6.
        QVERIFY(records.records(core::ChannelGroup::Eps, range, [&](const auto& record) {
            ++expectedCount;
            expectedSum += record.values[6];
            minimum = std::min(minimum, record.values[6]);
            maximum = std::max(maximum, record.values[6]);
            return true;
        }));

        archive::TrendQuery trend(*archive);
        std::vector<archive::TrendBucket> buckets;
        QVERIFY2(trend.read(6, range, points, buckets), trend.errorString().c_str());
        std::int64_t count = 0;
        double sum = 0;
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        // Starts one ms before the range so that the first bucket's firstTime check holds for a
        // bucket starting at the range's edge.
        std::int64_t previousLast = range.from - 1;
        int previousIndex = -1;
        for (const auto& bucket : buckets) {
            // Buckets come in rising index below points, their times do not overlap and lie inside
            // the range, and each mean lies between its min and max.
            QVERIFY(bucket.index > previousIndex && bucket.index < points);
            QVERIFY(bucket.firstTime > previousLast);
            QVERIFY(bucket.firstTime <= bucket.lastTime);
            QVERIFY(range.contains(bucket.lastTime));
            QVERIFY(bucket.min <= bucket.mean && bucket.mean <= bucket.max);
            count += bucket.count;
            // The sum is rebuilt from each bucket's mean times its count, and compared to a
            // relative tolerance of 1e-6, for the rounding of the means.
            sum += bucket.mean * static_cast<double>(bucket.count);
            low = std::min(low, bucket.min);
            high = std::max(high, bucket.max);
            previousLast = bucket.lastTime;
            previousIndex = bucket.index;
        }
        QCOMPARE(count, expectedCount);
        QVERIFY(expectedCount > 0);
        QCOMPARE(low, minimum);
        QCOMPARE(high, maximum);
        // A relative bound, with at least 1 as the scale, so a sum near zero is not held to a
        // tighter bound.
        QVERIFY(std::abs(sum - expectedSum) < 1e-6 * std::max(1.0, std::abs(expectedSum)));
    }

    void trendBucketsOfKnownRecords_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("perBucket");

        // Buckets of whole minutes take minute blocks, shorter ones records.
        QTest::newRow("two-minute buckets of blocks") << 5 << 4;
        QTest::newRow("one-minute buckets of blocks") << 10 << 2;
        QTest::newRow("half-minute buckets of records") << 20 << 1;
    }

    void trendBucketsOfKnownRecords() {
        QFETCH(int, points);
        QFETCH(int, perBucket);
        auto archive = freshArchive();
        QVERIFY(archive);
        // EPS numbers 0, 2, .., 38 every 30 s: Batt Voltage 7.000 .. 7.038 V.
        std::vector<TimedFrame> frames;
        for (int i = 0; i < 20; ++i) {
            // Frame numbers 0, 2, .. 38, all EPS, at 30 s steps, so channel 6 runs 7.000 to 7.038.
            frames.push_back({2 * i, ArchiveTestStart + 30 * i});
        }
        QVERIFY(importFrames(*archive, frames, "QZ9GS", "known.kss").ok);

        const archive::TimeRange range{ArchiveTestStart * Ms, (ArchiveTestStart + 600) * Ms};
        archive::TrendQuery trend(*archive);
        std::vector<archive::TrendBucket> buckets;
        QVERIFY(trend.read(6, range, points, buckets));
        QCOMPARE(buckets.size(), static_cast<std::size_t>(points));
        // Buckets of whole minutes read the 10 minute blocks; the half-minute buckets read the 20
        // records themselves.
        QCOMPARE(trend.rowsRead(), std::int64_t{points == 20 ? 20 : 10});
        for (int b = 0; b < points; ++b) {
            const auto& bucket = buckets[static_cast<std::size_t>(b)];
            // For points 5 and bucket 1: records 4 to 7, times +120 to +210 s, min 7.008, max
            // 7.014, mean 7.011.
            const int first = b * perBucket;
            const int last = first + perBucket - 1;
            QCOMPARE(bucket.index, b);
            QCOMPARE(bucket.count, std::int64_t{perBucket});
            QCOMPARE(bucket.firstTime, (ArchiveTestStart + 30 * first) * Ms);
            QCOMPARE(bucket.lastTime, (ArchiveTestStart + 30 * last) * Ms);
            QCOMPARE(bucket.min, 7.0 + 0.002 * first);
            QCOMPARE(bucket.max, 7.0 + 0.002 * last);
            QVERIFY(std::abs(bucket.mean - (7.0 + 0.001 * (first + last))) < 1e-12);
        }
        // A channel of another kind, and a range without records.
        QVERIFY(trend.read(30, range, points, buckets));
        QVERIFY(buckets.empty());
        QVERIFY(trend.read(6, {(ArchiveTestStart + 3600) * Ms, (ArchiveTestStart + 7200) * Ms},
                           points, buckets));
        QVERIFY(buckets.empty());
    }

    void severalChannelsReadAsEachAlone_data() {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<int>("points");
        // The ranges, in seconds from the start, make the trend read records, minute blocks with
        // records at the ends, and hour and ten-minute blocks.
        QTest::newRow("records") << qint64{0} << qint64{600} << 20;
        QTest::newRow("minute blocks, records at the ends")
            << qint64{17} << qint64{2 * 3600 + 43} << 100;
        QTest::newRow("hour and ten-minute blocks") << qint64{-3600} << qint64{3 * 86400} << 50;
    }

    // One question for the stacked charts: every channel's buckets as if it
    // were asked alone, and a kind's rows read once for up to four channels.
    void severalChannelsReadAsEachAlone() {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(int, points);
        auto archive = freshArchive();
        QVERIFY(archive);
        // Every kind, one frame every 4 s over five hours, in passes an hour apart.
        for (int pass = 0; pass < 3; ++pass) {
            QVERIFY(importFrames(*archive,
                                 testsupport::framesEvery(1000 * pass, 900,
                                                          ArchiveTestStart + 7200 * pass, 4),
                                 "QZ9GS", "pass" + std::to_string(pass) + ".kss")
                        .ok);
        }
        const archive::TimeRange range{(ArchiveTestStart + from) * Ms,
                                       (ArchiveTestStart + to) * Ms};
        std::vector<int> channels;
        // Channels in falling order from ChannelCount - 2 down to 0, so the lists come back in the
        // order asked and not in the catalogue's.
        for (int channel = core::ChannelCount - 2; channel >= 0; --channel) {
            channels.push_back(channel);
        }
        archive::TrendQuery together(*archive);
        std::vector<std::vector<archive::TrendBucket>> lists;
        QVERIFY(together.read(channels, range, points, lists));
        QCOMPARE(lists.size(), channels.size());
        archive::TrendQuery alone(*archive);
        std::vector<archive::TrendBucket> buckets;
        for (std::size_t i = 0; i < channels.size(); ++i) {
            QVERIFY(alone.read(channels[i], range, points, buckets));
            QVERIFY(!buckets.empty());
            QCOMPARE(lists[i].size(), buckets.size());
            // Each bucket of the joint read must equal the single read's in every field, mean
            // included, with no tolerance.
            for (std::size_t b = 0; b < buckets.size(); ++b) {
                const archive::TrendBucket& got = lists[i][b];
                const archive::TrendBucket& expected = buckets[b];
                QCOMPARE(got.index, expected.index);
                QCOMPARE(got.firstTime, expected.firstTime);
                QCOMPARE(got.lastTime, expected.lastTime);
                QCOMPARE(got.count, expected.count);
                QCOMPARE(got.min, expected.min);
                QCOMPARE(got.max, expected.max);
                QCOMPARE(got.mean, expected.mean);
            }
        }
        // Four EPS channels read the rows of one.
        const int eps = core::ChannelCatalogue::firstChannel(core::ChannelGroup::Eps);
        // Four EPS channels, out of order, must read no more rows than one EPS channel alone.
        const std::vector<int> four{eps + 3, eps, eps + 6, eps + 1};
        QVERIFY(together.read(four, range, points, lists));
        QVERIFY(alone.read(eps, range, points, buckets));
        QCOMPARE(together.rowsRead(), alone.rowsRead());
    }

    void framesOfAStation() {
        auto archive = freshArchive();
        QVERIFY(archive);
        // QZ9GS hears frames 0 to 9, 5 s apart; DL0ABC's 6 to 11 from +30 s meet 6 to 9 at the
        // same times, so the archive holds 12 frames.
        QVERIFY(importFrames(*archive, testsupport::framesEvery(0, 10, ArchiveTestStart, 5),
                             "QZ9GS", "a.kss")
                    .ok);
        // The second station heard the last four of them, and two more.
        QVERIFY(importFrames(*archive, testsupport::framesEvery(6, 6, ArchiveTestStart + 30, 5),
                             "DL0ABC", "b.kss")
                    .ok);
        archive::RecordQuery query(*archive);
        const auto countFrames = [&](const std::optional<std::string>& station) {
            int frames = 0;
            const bool read = query.frames(everything(), station, [&](const auto& frame) {
                ++frames;
                // The callback stops at a frame with no bytes, so a count of 12 shows that every
                // frame had its bytes.
                return !frame.bytes.empty();
            });
            return read ? frames : -1;
        };
        QCOMPARE(countFrames(std::nullopt), 12);
        QCOMPARE(countFrames(std::string("QZ9GS")), 10);
        QCOMPARE(countFrames(std::string("DL0ABC")), 6);
        // A station the archive does not know makes the read fail with an error text, not an empty
        // answer.
        QCOMPARE(countFrames(std::string("NOBODY")), -1);
        QVERIFY(!query.errorString().empty());
    }

    void namesAreStoredLiterally() {
        auto archive = freshArchive();
        QVERIFY(archive);
        // Quotes, a semicolon, SQL text and bytes that are not valid UTF-8, in both the callsign
        // and the file name, must come back byte for byte.
        const std::string station = "O'Brien\"; DROP TABLE frame; --Z\xC3\xBCrich\xFF";
        const std::string name = "/data/passes/it's; \"a\" pass \xE4.kss";
        const auto result = importLog(
            *archive,
            testsupport::archiveTestLog(testsupport::framesEvery(0, 4, ArchiveTestStart, 1)),
            station, name);
        QVERIFY2(result.ok, result.errorString.c_str());
        const auto passes = passesOf(*archive, station);
        QCOMPARE(passes.size(), std::size_t{1});
        QCOMPARE(passes[0].stations[0].callsign, station);
        Statement* source = archive->database().statement("SELECT name FROM source");
        QVERIFY(source != nullptr && source->fetch());
        QCOMPARE(source->text(0), name);
        // The archive then has a single source row.
        QVERIFY(!source->fetch());
        QCOMPARE(statisticsOf(*archive).frames, std::int64_t{4});
    }

    void aFullDiskLeavesTheArchiveAsItWas() {
        QFETCH_GLOBAL(QString, backend);
        auto archive = freshArchive();
        QVERIFY(archive);
        QVERIFY(importFrames(*archive, testsupport::framesEvery(0, 50, ArchiveTestStart, 2),
                             "QZ9GS", "small.kss")
                    .ok);
        const auto before = statisticsOf(*archive);
        // Big enough to outgrow the file limit of the test server (16 MB a
        // file), or the one set here for the SQLite file.
        const std::string big = testsupport::archiveTestLog(
            testsupport::framesEvery(1000, 90000, ArchiveTestStart + 86400, 1));
        archive::ImportResult failed;
        if (backend == QLatin1String(testsupport::SqliteBackend)) {
            struct stat status {};
            QCOMPARE(::stat(m_location.c_str(), &status), 0);
            // The limit is the file's present size plus 2 000 000 bytes, and holds only for this
            // block, while the big import runs.
            testsupport::FileSizeLimit limit(static_cast<rlim_t>(status.st_size) + 2'000'000);
            failed = importLog(*archive, big, "QZ9GS", "big.kss");
        } else {
            failed = importLog(*archive, big, "QZ9GS", "big.kss");
        }
        QVERIFY(!failed.ok);
        // A full disk is "database or disk is full"; a file past its size
        // limit is a write error.
        QVERIFY2(failed.errorString.find("full") != std::string::npos ||
                     failed.errorString.find("too large") != std::string::npos ||
                     failed.errorString.find("I/O error") != std::string::npos,
                 failed.errorString.c_str());

        const auto after = statisticsOf(*archive);
        // Frames, passes and sources are as before the failed import, so nothing of it was kept.
        QCOMPARE(after.frames, std::int64_t{before.frames});
        QCOMPARE(after.passes, before.passes);
        QCOMPARE(after.sources, before.sources);
        if (backend == QLatin1String(testsupport::SqliteBackend)) {
            Statement* check = archive->database().statement("PRAGMA integrity_check");
            QVERIFY(check != nullptr && check->fetch());
            QCOMPARE(check->text(0), std::string("ok"));
            check->run();
        }
        // Once there is room again (the server reuses what the aborted import
        // took once it is vacuumed), it takes the next file as if nothing
        // happened.
        if (backend == QLatin1String(testsupport::PostgresBackend)) {
            // On PostgreSQL the space the aborted import took is freed by VACUUM before the next
            // import is tried.
            QVERIFY(testsupport::ArchiveBackends::administer(
                "VACUUM vantorel.frame", testsupport::ArchiveBackends::databaseName()));
        }
        QVERIFY(importFrames(*archive, testsupport::framesEvery(500, 10, ArchiveTestStart + 600, 2),
                             "QZ9GS", "next.kss")
                    .ok);
        // The next log's 10 frames are all added.
        QCOMPARE(statisticsOf(*archive).frames, std::int64_t{before.frames + 10});
    }

    void aLiveSessionKeepsItsFramesUntilTheyAreWritten() {
        QFETCH_GLOBAL(QString, backend);
        auto archive = freshArchive();
        QVERIFY(archive);
        const std::string log =
            testsupport::archiveTestLog(testsupport::framesEvery(0, 5, ArchiveTestStart, 1));
        const auto frames = dataFramesOf(log);
        QCOMPARE(frames.size(), std::size_t{5});

        ArchiveWriter live(*archive,
                           {archive::SourceKind::LiveSession, "localhost:8001", "QZ9GS", -1, {}},
                           ArchiveWriter::Mode::Live);
        // Three frames are written at once, and none waits in the writer's queue.
        for (std::size_t i = 0; i < 3; ++i) {
            QVERIFY(live.append(frames[i], (ArchiveTestStart + static_cast<std::int64_t>(i)) * Ms));
        }
        QVERIFY(live.commit());
        QCOMPARE(live.queuedFrames(), std::size_t{0});
        for (std::size_t i = 3; i < 5; ++i) {
            QVERIFY(live.append(frames[i], (ArchiveTestStart + static_cast<std::int64_t>(i)) * Ms));
        }
        if (backend == QLatin1String(testsupport::SqliteBackend)) {
            // The disk is full: the commit fails and the frames wait.
            struct stat status {};
            QCOMPARE(::stat(m_location.c_str(), &status), 0);
            // A size limit of the file's present size: the SQLite commit has no room to grow, and
            // fails.
            testsupport::FileSizeLimit limit(static_cast<rlim_t>(status.st_size));
            QVERIFY(!live.commit());
        } else {
            // The server drops the connection.
            QVERIFY(testsupport::ArchiveBackends::administer(
                "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                "current_database() AND pid <> pg_backend_pid()",
                testsupport::ArchiveBackends::databaseName()));
            QVERIFY(!live.commit());
        }
        QVERIFY(!live.errorString().empty());
        // The failed commit leaves its two frames queued; once the limit is gone, or the
        // connection restored, the next commit writes them.
        QCOMPARE(live.queuedFrames(), std::size_t{2});
        QVERIFY2(live.commit(), live.errorString().c_str());
        QCOMPARE(live.queuedFrames(), std::size_t{0});
        QCOMPARE(live.counts().newFrames, std::int64_t{5});
        QCOMPARE(statisticsOf(*archive).frames, std::int64_t{5});
        // All five frames, from both commits, make one pass.
        QCOMPARE(passesOf(*archive).size(), std::size_t{1});
        QCOMPARE(passesOf(*archive)[0].frames, std::int64_t{5});
    }

private:
    using Statement = archive::Statement;

    QTemporaryDir m_dir;
    std::string m_location;
};

// Each test slot runs once for each backend row given by initTestCase_data.
QTEST_GUILESS_MAIN(TestArchiveImport)
#include "test_archive_import.moc"
