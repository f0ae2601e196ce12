// SPDX-License-Identifier: GPL-3.0-or-later
// The window's reception writing to the archive: on by default into the
// archive of the settings as the station of the settings, off when the
// settings say so or name no station, into the archive of the command line
// over the settings; the status line says where the archiving stands.
#include "archive/archive.h"
#include "archive/archive_location.h"
#include "archive/archive_statistics.h"
#include "live/station_settings.h"
#include "live/tnc_endpoint.h"
#include "tests/support/window_fixture.h"
#include "ui/receive_command.h"

#include <QFile>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vantorel;

namespace {

constexpr int WaitMs = 10000;

std::int64_t archivedFrames(const QString& path) {
    std::string error;
    const auto opened = archive::Archive::open(
        *archive::ArchiveLocation::fromText(QFile::encodeName(path).toStdString()),
        archive::Archive::Access::Read, error);
    archive::ArchiveStatistics statistics;
    if (opened == nullptr || !archive::readStatistics(*opened, statistics, error)) {
        return -1;
    }
    return statistics.frames;
}

} // namespace

class TestReceptionArchive final : public QObject {
    Q_OBJECT

private slots:
    void archivesAsTheSettingsSay_data();
    void archivesAsTheSettingsSay();
};

void TestReceptionArchive::archivesAsTheSettingsSay_data() {
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<bool>("liveReception");
    QTest::addColumn<bool>("fromCommandLine");
    QTest::addColumn<QString>("archivedTo");
    QTest::newRow("the settings' archive and station")
        << u"QZ9GS"_qs << true << false << u"settings.sqlite"_qs;
    QTest::newRow("turned off in the settings") << u"QZ9GS"_qs << false << false << QString();
    QTest::newRow("no station named") << QString() << true << false << QString();
    QTest::newRow("the command line's archive over the settings")
        << u"QZ9GS"_qs << false << true << u"command-line.sqlite"_qs;
}

void TestReceptionArchive::archivesAsTheSettingsSay() {
    QFETCH(QString, callsign);
    QFETCH(bool, liveReception);
    QFETCH(bool, fromCommandLine);
    QFETCH(QString, archivedTo);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath(u"config"_qs));
    live::StationSettings station;
    station.callsign = callsign;
    station.save();
    live::ArchiveSettings settings;
    settings.location = dir.filePath(u"settings.sqlite"_qs);
    settings.liveReception = liveReception;
    settings.save();

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    auto window = testsupport::newWindow(dir.path());
    if (fromCommandLine) {
        // As the window's --archive gives it: for the Archive window and the reception.
        window->setArchiveLocation(*archive::ArchiveLocation::fromText(
            dir.filePath(u"command-line.sqlite"_qs).toStdString()));
    }
    const auto endpoint =
        live::parseTcpEndpoint(QString(u"127.0.0.1:"_qs + QString::number(server.serverPort())));
    QVERIFY(endpoint);
    QVERIFY(window->startReceiving(*endpoint, dir.filePath(u"recordings"_qs).toStdString()));
    QVERIFY(server.waitForNewConnection(WaitMs));
    QTcpSocket* tnc = server.nextPendingConnection();
    tnc->write(QByteArray::fromStdString(testsupport::packetLog(4, 3, 2)));
    QTRY_COMPARE_WITH_TIMEOUT(window->session().store().count(core::ChannelGroup::Status), 2,
                              WaitMs);

    if (!archivedTo.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(archivedFrames(dir.filePath(archivedTo)), 9, WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(window->statusLine().fullText().contains(u"archive: 9 frames"_qs),
                                 WaitMs);
        // An archive that was never away is not "back".
        const QString toolTip = window->statusLine().toolTip();
        QVERIFY2(toolTip.contains(u"\narchiving to '"_qs + dir.filePath(archivedTo) +
                                  u"' as QZ9GS: 9 frames archived, 0 waiting"_qs),
                 qPrintable(toolTip));
        QVERIFY2(!toolTip.contains(u"is back"_qs), qPrintable(toolTip));
    }
    window->stopReceiving();
    const QString other =
        archivedTo == u"settings.sqlite"_qs ? u"command-line.sqlite"_qs : u"settings.sqlite"_qs;
    QVERIFY(!QFile::exists(dir.filePath(other)));
    if (archivedTo.isEmpty()) {
        // The test's folder is named for it: only the texts of archiving count.
        QVERIFY(!window->statusLine().fullText().contains(u"; archive"_qs));
        QVERIFY(!QFile::exists(dir.filePath(u"settings.sqlite"_qs)));
        return;
    }
    QVERIFY2(window->statusLine().fullText().endsWith(u" has been recorded; archived 9 frames"_qs),
             qPrintable(window->statusLine().fullText()));
}

QTEST_MAIN(TestReceptionArchive)
#include "test_reception_archive.moc"
