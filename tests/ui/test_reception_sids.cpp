// SPDX-License-Identifier: GPL-3.0-or-later
// The window's reception sharing its frames with SiDS servers, end to end:
// from a KISS TCP server of the test to the test's capturing server, with the
// settings of a user's own folders, which point into a temporary folder here
// (XDG_CONFIG_HOME, XDG_DATA_HOME: the default archive lands there too).
#include "core/sids_submission.h"
#include "core/station_position.h"
#include "live/station_settings.h"
#include "live/tnc_endpoint.h"
#include "tests/support/free_port.h"
#include "tests/support/sids_capturing_server.h"
#include "tests/support/sids_frames.h"
#include "tests/support/window_fixture.h"
#include "ui/message_box.h"
#include "ui/receive_command.h"

#include <QApplication>
#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace vantorel;
using testsupport::CapturingServer;

namespace {

constexpr int WaitMs = 15000;
constexpr int NoradId = 99901;

using testsupport::statusFrames;

QString serverUrl(quint16 port, const QString& userInfo = {}) {
    return testsupport::loopbackServerUrl(port, userInfo, QStringLiteral("/api/telemetry/"));
}

} // namespace

class TestReceptionSids final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyFrameOnceWithTheCounts();
    void refusalShowsTheAnswerWithoutThePassword();
    void unreachableServerWaits();
    void refusedAtStart_data();
    void refusedAtStart();

private:
    // The station QZ9GS/P at JN49gr, sending to urls for NORAD ID 99901.
    void saveSettings(const QStringList& urls);
    bool startReceiving();
    void send(const QByteArray& bytes) {
        m_tnc->write(bytes);
        m_tnc->flush();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ui::MainWindow> m_window;
    QTcpServer m_tncServer;
    QTcpSocket* m_tnc = nullptr;
};

void TestReceptionSids::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // QSettings reads XDG_CONFIG_HOME once per process: the file itself is
    // emptied for each case instead.
    live::userSettings().clear();
    QVERIFY(m_tncServer.listen(QHostAddress::LocalHost, 0));
    m_window = testsupport::newWindow(m_dir->path());
}

void TestReceptionSids::cleanup() {
    m_window.reset();
    m_tnc = nullptr;
    m_tncServer.close();
    m_dir.reset();
}

void TestReceptionSids::saveSettings(const QStringList& urls) {
    live::StationSettings station;
    station.callsign = QStringLiteral("QZ9GS/P");
    station.locator = QStringLiteral("JN49gr");
    station.save();
    // An archive of the case's own: the same frames of an earlier case would
    // be receptions of one transmission.
    live::ArchiveSettings archive;
    archive.location = m_dir->filePath(QStringLiteral("archive.sqlite"));
    archive.save();
    live::SidsSettings sids;
    sids.sending = true;
    sids.serverUrls = urls;
    sids.noradId = NoradId;
    sids.save();
}

bool TestReceptionSids::startReceiving() {
    const auto endpoint = live::parseTcpEndpoint(
        QString(u"127.0.0.1:"_qs + QString::number(m_tncServer.serverPort())));
    if (!endpoint || !m_window->startReceiving(
                         *endpoint, m_dir->filePath(QStringLiteral("recordings")).toStdString())) {
        return false;
    }
    if (!m_tncServer.waitForNewConnection(WaitMs)) {
        return false;
    }
    m_tnc = m_tncServer.nextPendingConnection();
    return m_tnc != nullptr;
}

void TestReceptionSids::everyFrameOnceWithTheCounts() {
    CapturingServer server(201);
    saveSettings({serverUrl(server.port())});
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(startReceiving());
    constexpr int Frames = 9;
    send(statusFrames(Frames));
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), Frames, WaitMs);
    const ui::StatusLine& status = m_window->statusLine();
    // Beside the connection's state, while receiving.
    QTRY_VERIFY2_WITH_TIMEOUT(
        status.fullText().contains(
            u", 9 frames; archive: 9 frames; SiDS: 9 sent, 0 waiting, 0 refused"_qs),
        qPrintable(status.fullText()), WaitMs);
    QCOMPARE(status.outcome(), ui::StatusLine::Outcome::Success);
    m_window->stopReceiving();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QVERIFY2(status.fullText().contains(u"SiDS: 9 sent, 0 waiting, 0 refused"_qs),
             qPrintable(status.fullText()));
    // Nothing more was sent after the counts said all was.
    QCOMPARE(server.requests().size(), Frames);

    const auto locator = core::positionOfLocator("JN49gr");
    QVERIFY(locator.has_value());
    const testsupport::ExpectedSubmission expected{NoradId,          "QZ9GS/P", *locator,
                                                   VANTOREL_VERSION, before,    after};
    for (int n = 0; n < Frames; ++n) {
        QCOMPARE(server.requests().at(n).path, QByteArray("/api/telemetry/"));
        // Once each, in the order received.
        testsupport::verifySubmission(server.requests().at(n), n, expected);
        if (QTest::currentTestFailed()) {
            return;
        }
    }
}

void TestReceptionSids::refusalShowsTheAnswerWithoutThePassword() {
    CapturingServer server(400, QByteArrayLiteral("noradID is not ours"));
    // A password written into the file by hand: the dialog would not save it.
    saveSettings({serverUrl(server.port(), u"op:secret"_qs)});
    QVERIFY(startReceiving());
    send(statusFrames(3));
    const ui::StatusLine& status = m_window->statusLine();
    QTRY_VERIFY2_WITH_TIMEOUT(status.fullText().contains(u"SiDS: 0 sent, 0 waiting, 3 refused"_qs),
                              qPrintable(status.fullText()), WaitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(status.toolTip().contains(u": 400 noradID is not ours"_qs),
                              qPrintable(status.toolTip()), WaitMs);
    QVERIFY2(status.toolTip().contains(u"http://op@127.0.0.1:"_qs), qPrintable(status.toolTip()));
    QVERIFY(!status.toolTip().contains(u"secret"_qs));
    QVERIFY(!status.fullText().contains(u"secret"_qs));
    m_window->stopReceiving();
    // A refusal is not tried again: one request per frame.
    QCOMPARE(server.requests().size(), 3);
}

void TestReceptionSids::unreachableServerWaits() {
    saveSettings({serverUrl(testsupport::freePort(), u"op:secret"_qs)});
    QVERIFY(startReceiving());
    send(statusFrames(3));
    const ui::StatusLine& status = m_window->statusLine();
    QTRY_VERIFY2_WITH_TIMEOUT(status.fullText().contains(u"SiDS: 0 sent, 3 waiting, 0 refused"_qs),
                              qPrintable(status.fullText()), WaitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(status.toolTip().contains(u"; trying again in "_qs),
                              qPrintable(status.toolTip()), WaitMs);
    QVERIFY(!status.toolTip().contains(u"secret"_qs));
    m_window->stopReceiving();
    // What waits stays waiting, and says so at the end.
    QVERIFY2(status.fullText().endsWith(u"SiDS: 0 sent, 3 waiting, 0 refused"_qs),
             qPrintable(status.fullText()));
}

void TestReceptionSids::refusedAtStart_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("reason");
    const QString sending = u"[sids]\nsending=true\nserverUrls=http://op:secret@127.0.0.1:9/\n"_qs;
    QTest::newRow("no NORAD ID") << sending + u"[station]\ncallsign=QZ9GS\nlocator=JN49gr\n"_qs
                                 << u"SiDS sending needs the spacecraft's NORAD ID"_qs;
    QTest::newRow("no callsign, no position")
        << sending + u"noradId=99901\n"_qs
        << u"SiDS sending needs the station's callsign and the station's position"_qs;
    QTest::newRow("an invalid locator is no position")
        << sending + u"noradId=99901\n[station]\ncallsign=QZ9GS\nlocator=ZZ99\n"_qs
        << u"SiDS sending needs the station's position"_qs;
    QTest::newRow("not http")
        << u"[sids]\nsending=true\nserverUrls=ftp://op:secret@127.0.0.1/\nnoradId=99901\n"
           "[station]\ncallsign=QZ9GS\nlocator=JN49gr\n"_qs
        << u"SiDS sending: 'ftp://op@127.0.0.1/' is neither http:// nor https://"_qs;
}

void TestReceptionSids::refusedAtStart() {
    QFETCH(QString, settings);
    QFETCH(QString, reason);
    {
        QFile file(live::userSettings().fileName());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(settings.toUtf8());
    }
    ui::MessageBoxRecorder boxes;
    const auto endpoint = live::parseTcpEndpoint(
        QString(u"127.0.0.1:"_qs + QString::number(m_tncServer.serverPort())));
    QVERIFY(endpoint);
    QVERIFY(!m_window->startReceiving(*endpoint,
                                      m_dir->filePath(QStringLiteral("recordings")).toStdString()));
    QVERIFY(!m_window->isReceiving());
    const ui::StatusLine& status = m_window->statusLine();
    QVERIFY2(status.fullText().endsWith(u": "_qs + reason), qPrintable(status.fullText()));
    QCOMPARE(status.outcome(), ui::StatusLine::Outcome::Failure);
    QCOMPARE(boxes.calls().size(), 1);
    QVERIFY2(boxes.calls().front().text.contains(reason), qPrintable(boxes.calls().front().text));
    QVERIFY(!boxes.calls().front().text.contains(u"secret"_qs));
    // Never received, never recorded.
    QVERIFY(!m_tncServer.waitForNewConnection(200));
    QVERIFY(QDir(m_dir->filePath(QStringLiteral("recordings"))).isEmpty());
}

// The user's folders are set before Qt reads them.
int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid()) {
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    QApplication application(argc, argv);
    TestReceptionSids test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_reception_sids.moc"
