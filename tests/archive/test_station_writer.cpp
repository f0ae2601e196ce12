// SPDX-License-Identifier: GPL-3.0-or-later
// A writer that takes the frames of many stations, as the SiDS server does,
// on both backends: what one transmission is must not depend on how the
// submissions fall into commits, nor on what the writer remembers of earlier
// commits when another writer (a live session) wrote in between.
#include "archive/archive.h"
#include "archive/archive_statistics.h"
#include "archive/archive_writer.h"
#include "archive/pass_list.h"
#include "tests/support/archive_backends.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vantorel;
using archive::ArchiveWriter;

namespace {

// 2026-11-21T10:12:42Z.
constexpr std::int64_t BaseMs = 1795255962000;

std::vector<std::uint8_t> frameOf(int n) {
    // KISS data command, then bytes that differ per n.
    return {0x00,
            0x82,
            0xA0,
            0xA4,
            0xA6,
            static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(n),
            0x40,
            0x61};
}

struct Step {
    bool commit = false;
    // A live session of the station writes the frame on its own, at once.
    bool live = false;
    std::string station;
    std::int64_t offsetMs = 0;
    int frame = 0;
};

// "A@0#1 B@100#1 | L:A@50#2 |": station@ms#frame for the server's writer,
// "|" its commit, "L:" a live session of another writer.
std::vector<Step> stepsOf(const QString& script) {
    std::vector<Step> steps;
    for (const QString& word : script.split(u' ', Qt::SkipEmptyParts)) {
        Step step;
        if (word == u"|") {
            step.commit = true;
            steps.push_back(step);
            continue;
        }
        QString rest = word;
        if (rest.startsWith(u"L:")) {
            step.live = true;
            rest = rest.mid(2);
        }
        const qsizetype at = rest.indexOf(u'@');
        const qsizetype hash = rest.indexOf(u'#');
        step.station = rest.left(at).toStdString();
        step.offsetMs = rest.mid(at + 1, hash - at - 1).toLongLong();
        step.frame = rest.mid(hash + 1).toInt();
        steps.push_back(step);
    }
    return steps;
}

archive::SourceDescription submissions() {
    archive::SourceDescription source;
    source.kind = archive::SourceKind::Submission;
    return source;
}

} // namespace

class TestStationWriter final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { testsupport::addArchiveBackendRows(); }
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void transmissionsAcrossCommits_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<qint64>("receptions");
        QTest::addColumn<qint64>("sources");

        QTest::newRow("three stations, one commit")
            << "A@0#1 B@100#1 C@250000#1 |" << 1LL << 3LL << 3LL;
        QTest::newRow("three stations, a commit each")
            << "A@0#1 | B@100#1 | C@250000#1 |" << 1LL << 3LL << 3LL;
        QTest::newRow("another station after 5 minutes")
            << "A@0#1 | B@300001#1 |" << 2LL << 2LL << 2LL;
        QTest::newRow("another station within 5 minutes, before")
            << "A@300000#1 | B@0#1 |" << 1LL << 2LL << 2LL;
        QTest::newRow("same station within 2 s, one commit")
            << "A@0#1 A@1500#1 |" << 1LL << 1LL << 1LL;
        QTest::newRow("same station within 2 s, two commits")
            << "A@0#1 | A@2000#1 |" << 1LL << 1LL << 1LL;
        QTest::newRow("same station after 2 s") << "A@0#1 | A@2001#1 |" << 2LL << 2LL << 1LL;
        QTest::newRow("retry of a stored submission")
            << "A@0#1 B@10#1 | A@0#1 | B@10#1 A@0#1 |" << 1LL << 2LL << 2LL;
        QTest::newRow("retry within the commit") << "A@0#1 A@0#1 |" << 1LL << 1LL << 1LL;
        QTest::newRow("different frames stay apart")
            << "A@0#1 B@0#2 | C@0#3 |" << 3LL << 3LL << 3LL;
        QTest::newRow("one source per station for the writer's life")
            << "A@0#1 | A@60000#2 | B@60000#2 | A@120000#3 |" << 3LL << 4LL << 2LL;
        // Another writer between commits: the server must see what it wrote.
        QTest::newRow("live session of the same station, then its submission")
            << "A@0#1 | L:A@10000#2 A@10500#2 |" << 2LL << 2LL << 2LL;
        QTest::newRow("live session of one station, submission of another")
            << "A@0#1 | L:A@10000#2 B@10500#2 |" << 2LL << 3LL << 3LL;
        QTest::newRow("submission, then the live session of the same station")
            << "A@0#1 | L:A@1000#1 | B@3000#1 |" << 1LL << 2LL << 3LL;
    }

    void transmissionsAcrossCommits() {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(QString, script);
        QFETCH(qint64, frames);
        QFETCH(qint64, receptions);
        QFETCH(qint64, sources);

        auto archive = testsupport::ArchiveBackends::freshArchive(backend, m_dir);
        QVERIFY(archive);
        ArchiveWriter server(*archive, submissions(), ArchiveWriter::Mode::Live);
        for (const Step& step : stepsOf(script)) {
            if (step.commit) {
                QVERIFY2(server.commit(), server.errorString().c_str());
                continue;
            }
            if (step.live) {
                archive::SourceDescription session;
                session.kind = archive::SourceKind::LiveSession;
                session.name = "tnc";
                session.station = step.station;
                ArchiveWriter live(*archive, session, ArchiveWriter::Mode::Live);
                QVERIFY(live.append(frameOf(step.frame), BaseMs + step.offsetMs));
                QVERIFY2(live.commit(), live.errorString().c_str());
                continue;
            }
            server.selectStation(step.station, "192.0.2.1");
            server.setStationPosition({49.73145, 8.95564});
            QVERIFY(server.append(frameOf(step.frame), BaseMs + step.offsetMs));
        }
        QCOMPARE(server.queuedFrames(), std::size_t{0});

        archive::ArchiveStatistics statistics;
        std::string error;
        QVERIFY2(archive::readStatistics(*archive, statistics, error), error.c_str());
        QCOMPARE(statistics.frames, frames);
        QCOMPARE(statistics.receptions, receptions);
        QCOMPARE(statistics.sources, sources);

        // Passes count every station's receptions, however they were committed.
        std::vector<archive::PassInfo> passes;
        QVERIFY2(archive::PassList::read(archive->database(), {BaseMs - 3600000, BaseMs + 3600000},
                                         passes, error),
                 error.c_str());
        QCOMPARE(passes.size(), std::size_t{1});
        qint64 passReceptions = 0;
        for (const archive::PassStation& station : passes.front().stations) {
            passReceptions += station.receptions;
        }
        QCOMPARE(passReceptions, receptions);
        QCOMPARE(passes.front().frames, frames);
    }

    // A commit brings the counts of every station's source and its share of
    // the pass up to date at once, however many stations it holds (they go
    // to the archive in sets).
    void countsOfManyStations_data() {
        QTest::addColumn<int>("stations");
        QTest::newRow("one") << 1;
        QTest::newRow("three") << 3;
        QTest::newRow("a full set") << 64;
        QTest::newRow("one beyond a set") << 65;
        QTest::newRow("two sets and a few") << 131;
    }

    void countsOfManyStations() {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(int, stations);

        auto archive = testsupport::ArchiveBackends::freshArchive(backend, m_dir);
        QVERIFY(archive);
        ArchiveWriter server(*archive, submissions(), ArchiveWriter::Mode::Live);
        // Two commits, so that the counts add up: each station hears frame 1
        // in the first, which only the first station makes new, and one frame
        // of its own in each.
        for (int round = 0; round < 2; ++round) {
            for (int station = 0; station < stations; ++station) {
                server.selectStation(std::string("S").append(std::to_string(station)), "192.0.2.1");
                const std::int64_t time = BaseMs + round * 60000 + station;
                if (round == 0) {
                    QVERIFY(server.append(frameOf(1), time));
                }
                QVERIFY(server.append(frameOf(2 + round * 1000 + station), time));
            }
            QVERIFY2(server.commit(), server.errorString().c_str());
        }

        archive::Statement* sources = archive->database().statement(
            "SELECT s.callsign, o.frames, o.new_frames, o.untimed_frames FROM source AS o"
            " JOIN station AS s ON s.id = o.station_id");
        QVERIFY(sources);
        int seen = 0;
        while (sources->fetch()) {
            const std::string callsign = sources->text(0);
            QCOMPARE(sources->integer(1), 3);
            QCOMPARE(sources->integer(2), callsign == "S0" ? 3 : 2);
            QCOMPARE(sources->integer(3), 0);
            ++seen;
        }
        QVERIFY(!sources->failed());
        QCOMPARE(seen, stations);

        // The second commit extends the first one's pass: every station
        // heard three of its frames, and none is counted twice.
        std::vector<archive::PassInfo> passes;
        std::string error;
        QVERIFY2(archive::PassList::read(archive->database(), {BaseMs - 3600000, BaseMs + 3600000},
                                         passes, error),
                 error.c_str());
        QCOMPARE(passes.size(), std::size_t{1});
        QCOMPARE(passes.front().frames, 1 + 2 * stations);
        QCOMPARE(passes.front().stations.size(), static_cast<std::size_t>(stations));
        for (const archive::PassStation& station : passes.front().stations) {
            QCOMPARE(station.receptions, 3);
        }
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestStationWriter)
#include "test_station_writer.moc"
