// SPDX-License-Identifier: GPL-3.0-or-later
// A live session's frames on their way into the archive, on both backends:
// committed within a second, kept while the archive is away, read back from
// the recording beyond the queue's bound, and never twice, not even when the
// recording is imported afterwards.
#include "archive/archive.h"
#include "archive/archive_statistics.h"
#include "archive/live_archive_feed.h"
#include "archive/log_import.h"
#include "archive/sids_outbox.h"
#include "export/kiss_recording.h"
#include "tests/support/archive_backends.h"
#include "tools/kiss_log_builder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace vantorel;
using testsupport::ArchiveBackends;

namespace {

using Phase = archive::LiveArchiveStatus::Phase;

// Drives a LiveArchiveFeed the way a reception does, each frame handed to the feed and then
// written to a KISS recording, and checks the result by reopening the archive through statisticsOf
// and outboxFrames. Every test runs once per archive backend row added in initTestCase_data, and
// init gives each run a fresh temporary folder and recording path. awayLocation must run before
// bringBack, because on the database backend it stores the name that bringBack later creates.
// Frame i can always be rebuilt with frameOf(i), so tests compare what the archive and each
// server's outbox hold against the frames they sent.
constexpr std::chrono::milliseconds ShortSecond{50};
const std::string Station = "QZ9GS";

// Data frame i: EPS, Radio and Status packets in turn, each different.
std::string frameOf(int i) {
    // The kind comes from i % 3, and i goes into one field, so no two frames are equal. For
    // example, i = 4 gives 4 % 3 = 1, a Radio frame with words[1] = 204; frames 0 to 35 give 12 of
    // each kind.
    std::string information;
    switch (i % 3) {
    case 0: {
        tools::EpsFields eps;
        eps.words[0] = static_cast<std::uint16_t>(3000 + i);
        information = tools::epsInformationField(eps);
        break;
    }
    case 1: {
        tools::RadioFields radio;
        radio.words[1] = static_cast<std::uint16_t>(200 + i);
        information = tools::radioInformationField(radio);
        break;
    }
    default:
        information = tools::statusInformationField(static_cast<std::uint16_t>(40000 + i));
    }
    // The frame is one zero byte, then the header, then the information field built above.
    std::string frame(1, '\0');
    frame += tools::ax25Header();
    frame += information;
    return frame;
}

std::int64_t nowMs() {
    using namespace std::chrono;
    // This is wall-clock milliseconds since the epoch. The same clock dates the frames given to
    // the feed and bounds the queueArchived window.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    // This is only a view of the string's bytes, so the string must outlive the span. In receive,
    // the frame lives through both take and record.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A session's side: each frame taken by the feed, then recorded, as a
// reception does.
class Session final {
public:
    Session(archive::LiveArchiveFeed& feed, exports::KissRecording& recording)
        : m_feed(feed)
        , m_recording(recording) {}

    // Frames are numbered first to first + count - 1, so receive(0, 30) then receive(30, 6)
    // carries on the numbering with no gap.
    void receive(int first, int count) {
        for (int i = first; i < first + count; ++i) {
            const std::string frame = frameOf(i);
            // The feed takes the frame before the recording holds it, the order the read-back
            // cases rely on.
            m_feed.take(bytesOf(frame), nowMs());
            // A failed QVERIFY here returns from receive only, but it still fails the running
            // test.
            QVERIFY(m_recording.record(bytesOf(frame)));
        }
    }

private:
    archive::LiveArchiveFeed& m_feed;
    exports::KissRecording& m_recording;
};

archive::ArchiveStatistics statisticsOf(const std::string& location) {
    archive::ArchiveStatistics statistics;
    std::string error;
    const auto opened = archive::Archive::open(*archive::ArchiveLocation::fromText(location),
                                               archive::Archive::Access::Read, error);
    if (opened == nullptr || !archive::readStatistics(*opened, statistics, error)) {
        qWarning("cannot read the archive: %s", error.c_str());
        // The value -1 can never equal an expected count, so QTRY comparisons keep retrying while
        // the archive cannot be read.
        statistics.frames = -1;
    }
    return statistics;
}

const std::vector<std::string> SidsServers{"http://127.0.0.1:8040/",
                                           "https://db.example.org/api/telemetry/"};

// The frames queued for a server as the station's, in the order they go out; empty when the
// archive cannot be read.
std::vector<std::string> outboxFrames(const std::string& location, const std::string& server) {
    std::vector<std::string> frames;
    std::string error;
    const auto opened = archive::Archive::open(*archive::ArchiveLocation::fromText(location),
                                               archive::Archive::Access::Read, error);
    // The statement is null when the archive does not open or the query cannot be prepared, and
    // both cases return the empty vector.
    archive::Statement* select =
        opened == nullptr ? nullptr
                          : opened->database().statement(
                                "SELECT frame FROM sids_outbox WHERE server = ? AND station = ?"
                                " ORDER BY id");
    if (select == nullptr) {
        return frames;
    }
    select->bindText(1, server);
    // The server is bound as text and the station as bytes.
    select->bindBytes(2, bytesOf(Station));
    while (select->fetch()) {
        frames.push_back(select->text(0));
    }
    return frames;
}

} // namespace

class TestLiveArchiveFeed final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { testsupport::addArchiveBackendRows(); }
    void init();
    void framesAreCommittedAsTheyCome();
    void queueBeyondItsBoundIsReadBackFromTheRecording_data();
    void queueBeyondItsBoundIsReadBackFromTheRecording();
    void frameKindsThatAreNotArchived();

private:
    QString backend() const;
    // A location that takes no writes yet, and what makes it take them.
    std::string awayLocation();
    bool bringBack();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::string m_recordingPath;
    std::string m_laterDatabase;
};

QString TestLiveArchiveFeed::backend() const {
    return QString::fromLatin1(QTest::currentDataTag()).section(u':', 0, 0);
}

void TestLiveArchiveFeed::init() {
    // Each test function and data row gets a new folder, so recordings and SQLite archives never
    // carry over.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_recordingPath = QDir(m_dir->path()).filePath(u"pass.kss"_qs).toStdString();
}

std::string TestLiveArchiveFeed::awayLocation() {
    QFETCH_GLOBAL(QString, backend);
    if (backend == QLatin1String(testsupport::SqliteBackend)) {
        // A folder that is not there yet, as a disk not mounted yet.
        return QDir(m_dir->path()).filePath(u"later/archive.sqlite"_qs).toStdString();
    }
    // Dropping the database with FORCE first means one left from an earlier run cannot make the
    // location reachable too soon. On failure the empty string is returned, and the caller's
    // QVERIFY catches it.
    m_laterDatabase = ArchiveBackends::databaseName() + "_later";
    if (!ArchiveBackends::administer("DROP DATABASE IF EXISTS \"" + m_laterDatabase +
                                     "\" WITH (FORCE)")) {
        return {};
    }
    return ArchiveBackends::postgresUri(m_laterDatabase);
}

bool TestLiveArchiveFeed::bringBack() {
    QFETCH_GLOBAL(QString, backend);
    if (backend == QLatin1String(testsupport::SqliteBackend)) {
        // mkpath creates the missing folder, and the SQLite location becomes writable.
        return QDir(m_dir->path()).mkpath(u"later"_qs);
    }
    return ArchiveBackends::administer("CREATE DATABASE \"" + m_laterDatabase + "\"");
}

void TestLiveArchiveFeed::framesAreCommittedAsTheyCome() {
    QFETCH_GLOBAL(QString, backend);
    const std::string location = ArchiveBackends::freshLocation(backend, *m_dir);
    QVERIFY(!location.empty());
    exports::KissRecording recording;
    QVERIFY(recording.open(m_recordingPath));
    archive::LiveArchiveFeed feed(*archive::ArchiveLocation::fromText(location), Station,
                                  m_recordingPath);
    feed.setSidsServers(SidsServers);
    feed.start();
    Session session(feed, recording);
    // These are frames 0 to 29, taken and recorded one after another.
    session.receive(0, 30);

    // Readable by others well within a second of their arrival, while the
    // session goes on.
    QTRY_COMPARE_WITH_TIMEOUT(statisticsOf(location).frames, 30, 1000);
    // The phase is Writing while the archive is reachable and the feed keeps up.
    QCOMPARE(feed.status().phase, Phase::Writing);
    session.receive(30, 6);
    QTRY_COMPARE_WITH_TIMEOUT(statisticsOf(location).frames, 36, 1000);

    // finish is given ten seconds to drain what the feed holds, and must report success.
    QVERIFY(feed.finish(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    QVERIFY(recording.close());
    const archive::LiveArchiveStatus status = feed.status();
    QCOMPARE(status.taken, 36);
    QCOMPARE(status.archived, 36);

    const archive::ArchiveStatistics statistics = statisticsOf(location);
    // 36 frames spread evenly over the three kinds in frameOf give 12 records of each.
    QCOMPARE(statistics.records, (std::array<std::int64_t, 3>{12, 12, 12}));
    QCOMPARE(statistics.sources, 1);
    QCOMPARE(statistics.stations, 1);
    QCOMPARE(statistics.untimedFrames, 0);

    // Each frame queued once for each server, in the order received.
    std::vector<std::string> received;
    for (int i = 0; i < 36; ++i) {
        received.push_back(frameOf(i));
    }
    for (const std::string& server : SidsServers) {
        // The comparison is unsorted, so each server's queue must match both the content and the
        // order of arrival.
        QCOMPARE(outboxFrames(location, server), received);
    }

    // One source, the session, named by its recording; one station.
    std::string error;
    const auto opened = archive::Archive::open(*archive::ArchiveLocation::fromText(location),
                                               archive::Archive::Access::Read, error);
    QVERIFY2(opened != nullptr, error.c_str());
    archive::Statement* source = opened->database().statement(
        "SELECT s.kind, s.name, t.callsign FROM source AS s JOIN station AS t"
        " ON t.id = s.station_id");
    QVERIFY(source != nullptr && source->fetch());
    // The archive has a single source row, of the live-session kind.
    QCOMPARE(source->integer(0), static_cast<std::int64_t>(archive::SourceKind::LiveSession));
    QCOMPARE(source->text(1), m_recordingPath);
    QCOMPARE(source->text(2), Station);
    QVERIFY(source->run());

    // The recording imported afterwards is the same receptions.
    archive::LogImport import(*opened, Station);
    const archive::ImportResult imported = import.importFile(m_recordingPath);
    QVERIFY2(imported.ok, imported.errorString.c_str());
    // All 36 recorded frames match ones the feed already committed, so the frame count stays at
    // 36.
    QCOMPARE(imported.counts.frames, 36);
    QCOMPARE(imported.counts.alreadyArchived, 36);
    QCOMPARE(statisticsOf(location).frames, 36);
}

void TestLiveArchiveFeed::queueBeyondItsBoundIsReadBackFromTheRecording_data() {
    QTest::addColumn<int>("bound");
    QTest::addColumn<int>("whileAway");
    QTest::addColumn<int>("afterwards");
    // Each row gives the bound, the frames received while the archive is away, and those received
    // after. For example, 8 and 11 leave 11 waiting, 3 of them only in the recording.
    QTest::newRow("a few beyond the bound") << 8 << 11 << 0;
    QTest::newRow("many beyond, more coming after") << 8 << 200 << 40;
    QTest::newRow("a bound of one") << 1 << 25 << 5;
}

void TestLiveArchiveFeed::queueBeyondItsBoundIsReadBackFromTheRecording() {
    QFETCH(int, bound);
    QFETCH(int, whileAway);
    QFETCH(int, afterwards);
    const std::string location = awayLocation();
    QVERIFY(!location.empty());
    exports::KissRecording recording;
    QVERIFY(recording.open(m_recordingPath));
    archive::LiveArchiveFeed feed(*archive::ArchiveLocation::fromText(location), Station,
                                  m_recordingPath);
    feed.setQueueBound(static_cast<std::size_t>(bound));
    // The feed's second is set to 50 ms, so its timed steps run quickly in this test.
    feed.setSecondLength(ShortSecond);
    feed.setSidsServers(SidsServers);
    feed.start();
    Session session(feed, recording);
    session.receive(0, whileAway);

    // QTRY_COMPARE uses its default timeout here, so the feed must notice within that time that
    // the location takes no writes.
    QTRY_COMPARE(feed.status().phase, Phase::Unreachable);
    QVERIFY(!feed.status().error.empty());
    QCOMPARE(feed.status().waiting(), whileAway);
    // Only bound frames stay queued, and the rest are known only from the recording. A bound of 1
    // with 25 away leaves 24.
    QCOMPARE(feed.status().inRecordingOnly, whileAway - bound);

    QVERIFY(bringBack());
    session.receive(whileAway, afterwards);
    const int total = whileAway + afterwards;
    // The long timeout leaves room to read back up to 240 frames, 200 of them from the recording.
    QTRY_COMPARE_WITH_TIMEOUT(feed.status().archived, total, 20000);
    QCOMPARE(feed.status().phase, Phase::Writing);
    QCOMPARE(feed.status().inRecordingOnly, 0);
    QVERIFY(feed.finish(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    QVERIFY(recording.close());

    // Every frame once, of every kind.
    const archive::ArchiveStatistics statistics = statisticsOf(location);
    QCOMPARE(statistics.frames, total);
    QCOMPARE(statistics.records[0] + statistics.records[1] + statistics.records[2], total);
    // EPS frames are those with i % 3 == 0, which is ceil(total / 3). Total 11 gives i = 0, 3, 6,
    // 9, and (11 + 2) / 3 = 4. Total 240 gives 80.
    QCOMPARE(statistics.records[0], (total + 2) / 3);
    // Queued for sharing as archived: the failed commits queued nothing, the
    // frames read back from the recording are queued too, each once.
    std::vector<std::string> received;
    for (int i = 0; i < total; ++i) {
        received.push_back(frameOf(i));
    }
    // Both lists are sorted because frames read back from the recording may be queued in a
    // different order from arrival.
    std::sort(received.begin(), received.end());
    for (const std::string& server : SidsServers) {
        std::vector<std::string> queued = outboxFrames(location, server);
        std::sort(queued.begin(), queued.end());
        QCOMPARE(queued, received);
    }

    std::string error;
    const auto opened = archive::Archive::open(*archive::ArchiveLocation::fromText(location),
                                               archive::Archive::Access::Write, error);
    QVERIFY2(opened != nullptr, error.c_str());
    archive::LogImport import(*opened, Station);
    const archive::ImportResult imported = import.importFile(m_recordingPath);
    QVERIFY2(imported.ok, imported.errorString.c_str());
    QCOMPARE(imported.counts.alreadyArchived, total);
    QCOMPARE(imported.counts.newFrames, 0);
    // sids-send over the session's range knows they are queued already.
    archive::SidsOutbox outbox(*opened);
    for (const std::string& server : SidsServers) {
        std::int64_t added = -1;
        // The window runs from 0 to one day (86400000 ms) past now, covering every timestamp the
        // session gave.
        QVERIFY2(outbox.queueArchived(server, Station, 0, nowMs() + 86400000, added),
                 outbox.errorString().c_str());
        QCOMPARE(added, 0);
    }
}

void TestLiveArchiveFeed::frameKindsThatAreNotArchived() {
    QFETCH_GLOBAL(QString, backend);
    const std::string location = ArchiveBackends::freshLocation(backend, *m_dir);
    QVERIFY(!location.empty());
    archive::LiveArchiveFeed feed(*archive::ArchiveLocation::fromText(location), Station,
                                  m_recordingPath);
    feed.start();
    const std::string stamp = "\x09"
                              "2026-12-13 04:10:00 UTC";
    std::string stray(21, '\x42');
    stray[0] = '\x7f';
    // Of these four, only frameOf(0) is taken, so taken and the archived frame count are both 1.
    for (const std::string& frame : {stamp, stray, std::string(), frameOf(0)}) {
        feed.take(bytesOf(frame), nowMs());
    }
    QVERIFY(feed.finish(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    QCOMPARE(feed.status().taken, 1);
    QCOMPARE(statisticsOf(location).frames, 1);
}

QTEST_GUILESS_MAIN(TestLiveArchiveFeed)
#include "test_live_archive_feed.moc"
