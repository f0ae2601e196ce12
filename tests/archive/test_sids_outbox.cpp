// SPDX-License-Identifier: GPL-3.0-or-later
// The SiDS outbox on both backends: frames kept in order across a restart,
// the back-off between attempts, what is sent or refused, and a range of the
// archive queued once per server.
#include "archive/archive.h"
#include "archive/archive_writer.h"
#include "archive/sids_outbox.h"
#include "tests/support/archive_backends.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vantorel;
using archive::Archive;
using archive::ArchiveLocation;
using archive::OutboxCounts;
using archive::SidsOutbox;

namespace {

constexpr std::string_view Server = "https://db.example.org/api/telemetry/";
constexpr std::string_view OtherServer = "http://mission.example.org:8040/";
constexpr std::int64_t PassStart = 1'795'000'000'000;

std::vector<std::uint8_t> frameBytes(int n) {
    return {0x00, 0x82, 0xA0, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
}

// Frames 0..count-1 heard by station, one a second from PassStart.
bool archiveFrames(Archive& archive, const std::string& station, int count) {
    archive::ArchiveWriter writer(
        archive, {archive::SourceKind::LiveSession, "localhost:8001", station, -1, {}},
        archive::ArchiveWriter::Mode::Live);
    for (int n = 0; n < count; ++n) {
        writer.append(frameBytes(n), PassStart + n * 1000);
    }
    return writer.commit();
}

} // namespace

class TestSidsOutbox final : public QObject {
    Q_OBJECT

    std::unique_ptr<Archive> open(const std::string& location) {
        std::string error;
        auto opened =
            Archive::open(*ArchiveLocation::fromText(location), Archive::Access::Create, error);
        if (!opened) {
            qWarning("%s", error.c_str());
        }
        return opened;
    }

    std::string freshLocation() {
        QFETCH_GLOBAL(QString, backend);
        return testsupport::ArchiveBackends::freshLocation(backend, m_dir);
    }

private slots:
    void initTestCase_data() { testsupport::addArchiveBackendRows(); }
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void backoff_data() {
        QTest::addColumn<int>("failedAttempts");
        QTest::addColumn<qint64>("waitMs");
        QTest::newRow("first failure") << 1 << qint64{1000};
        QTest::newRow("second") << 2 << qint64{2000};
        QTest::newRow("third") << 3 << qint64{4000};
        QTest::newRow("ninth") << 9 << qint64{256000};
        QTest::newRow("tenth, at the longest") << 10 << qint64{300000};
        QTest::newRow("far on") << 1000 << qint64{300000};
    }
    void backoff() {
        QFETCH(int, failedAttempts);
        QFETCH(qint64, waitMs);
        QCOMPARE(SidsOutbox::backoffMs(failedAttempts), waitMs);
    }

    void keptInOrderAcrossARestart() {
        const std::string location = freshLocation();
        QVERIFY(!location.empty());
        {
            auto archive = open(location);
            QVERIFY(archive);
            SidsOutbox outbox(*archive);
            for (int n = 0; n < 3; ++n) {
                QVERIFY2(outbox.queue(Server, "QZ9GS", PassStart + n, frameBytes(n)),
                         outbox.errorString().c_str());
            }
            QVERIFY(outbox.queue(OtherServer, "QZ9GS", PassStart, frameBytes(7)));
            std::optional<archive::OutboxEntry> first;
            QVERIFY(outbox.next(Server, first));
            QVERIFY(first);
            QVERIFY(outbox.retryLater(first->id, PassStart));
        }
        auto archive = open(location);
        QVERIFY(archive);
        SidsOutbox outbox(*archive);
        OutboxCounts counts;
        QVERIFY(outbox.counts(Server, counts));
        QCOMPARE(counts, (OutboxCounts{0, 3, 0}));

        // The frame that waits for its retry still comes first: none overtakes it.
        std::optional<archive::OutboxEntry> entry;
        QVERIFY(outbox.next(Server, entry));
        QVERIFY(entry);
        QCOMPARE(entry->frame, frameBytes(0));
        QCOMPARE(entry->station, std::string("QZ9GS"));
        QCOMPARE(entry->timeMs, PassStart);
        QCOMPARE(entry->attempts, 1);
        QCOMPARE(entry->dueMs, PassStart + 1000);

        QVERIFY(outbox.retryLater(entry->id, PassStart + 5000));
        QVERIFY(outbox.next(Server, entry));
        QCOMPARE(entry->attempts, 2);
        QCOMPARE(entry->dueMs, PassStart + 5000 + 2000);

        QVERIFY(outbox.markSent(entry->id));
        QVERIFY(outbox.next(Server, entry));
        QCOMPARE(entry->frame, frameBytes(1));
        QVERIFY(outbox.markRefused(entry->id, "400 frame is not hex"));
        QVERIFY(outbox.next(Server, entry));
        QCOMPARE(entry->frame, frameBytes(2));
        QVERIFY(outbox.markSent(entry->id));
        QVERIFY(outbox.next(Server, entry));
        QVERIFY(!entry);

        QVERIFY(outbox.counts(Server, counts));
        QCOMPARE(counts, (OutboxCounts{2, 0, 1}));
        QVERIFY(outbox.counts(OtherServer, counts));
        QCOMPARE(counts, (OutboxCounts{0, 1, 0}));
    }

    void rangeQueuedOncePerServer() {
        const std::string location = freshLocation();
        QVERIFY(!location.empty());
        auto archive = open(location);
        QVERIFY(archive);
        // B hears frames 0..9 first; A hears 0..14 later (receptions of B's
        // frames, then frames of its own).
        QVERIFY(archiveFrames(*archive, "B", 10));
        QVERIFY(archiveFrames(*archive, "A", 15));
        SidsOutbox outbox(*archive);
        std::int64_t added = 0;
        QVERIFY2(outbox.queueArchived(Server, "A", PassStart + 2000, PassStart + 12000, added),
                 outbox.errorString().c_str());
        QCOMPARE(added, 10);
        QVERIFY(outbox.queueArchived(Server, "A", PassStart, PassStart + 15000, added));
        QCOMPARE(added, 5);
        QVERIFY(outbox.queueArchived(OtherServer, "A", PassStart, PassStart + 15000, added));
        QCOMPARE(added, 15);
        QVERIFY(outbox.queueArchived(Server, "nobody", PassStart, PassStart + 15000, added));
        QCOMPARE(added, 0);

        // In time order, with A's own reception times and the bytes as received.
        std::optional<archive::OutboxEntry> entry;
        for (int n = 2; n < 12; ++n) {
            QVERIFY(outbox.next(Server, entry));
            QVERIFY(entry);
            QCOMPARE(entry->timeMs, PassStart + n * 1000);
            QCOMPARE(entry->frame, frameBytes(n));
            QCOMPARE(entry->station, std::string("A"));
            QVERIFY(outbox.markSent(entry->id));
        }
    }

    void versionOneArchiveGetsTheOutbox() {
        const std::string location = freshLocation();
        QVERIFY(!location.empty());
        {
            // An archive as version 1 made it: frames, no outbox.
            auto archive = open(location);
            QVERIFY(archive);
            QVERIFY(archiveFrames(*archive, "QZ9GS", 3));
            archive::Database& db = archive->database();
            QVERIFY(db.execute("DROP TABLE sids_outbox"));
            QVERIFY(
                db.execute("UPDATE archive_setting SET value = 1 WHERE name = 'schema_version'"));
        }
        auto archive = open(location);
        QVERIFY(archive);
        SidsOutbox outbox(*archive);
        std::int64_t added = 0;
        QVERIFY2(outbox.queueArchived(Server, "QZ9GS", PassStart, PassStart + 3000, added),
                 outbox.errorString().c_str());
        QCOMPARE(added, 3);
        archive::Statement* version =
            archive->database().statement("SELECT value FROM archive_setting WHERE name = ?");
        QVERIFY(version);
        version->bindText(1, "schema_version");
        QVERIFY(version->fetch());
        QCOMPARE(version->integer(0), archive::Schema::CurrentVersion);
        QVERIFY(version->run());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestSidsOutbox)
#include "test_sids_outbox.moc"
