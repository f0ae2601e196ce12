// SPDX-License-Identifier: GPL-3.0-or-later
// vantorel-decode receiving live in a test: started against a TNC played by
// the test, ended by a signal, its standard error collected.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace vantorel::testsupport {

// A live session of vantorel-decode against a TNC played by a loopback
// server of the test, with a home of its own (settings, data).
class LiveDecodeSession {
public:
    // For each wait: connecting, a text on standard error, the end.
    static constexpr int Timeout = 30000;

    LiveDecodeSession(const QString& program, const QTemporaryDir& home,
                      const QStringList& options) {
        QVERIFY(m_tnc.listen(QHostAddress::LocalHost));
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                         [this] { m_error += m_process.readAllStandardError(); });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + u"/.config");
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + u"/.local/share");
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_recording = home.path() + u"/pass.kss";
        m_process.start(program, QStringList{u"--kiss-tcp"_qs,
                                             u"127.0.0.1:"_qs + QString::number(m_tnc.serverPort()),
                                             u"--record"_qs, m_recording} +
                                     options);
    }
    virtual ~LiveDecodeSession() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
        if (QTest::currentTestFailed()) {
            m_error += m_process.readAllStandardError();
            qWarning("vantorel-decode's standard error:\n%s", m_error.constData());
        }
    }
    Q_DISABLE_COPY_MOVE(LiveDecodeSession)

    bool connected() {
        if (!QTest::qWaitFor([&] { return m_tnc.hasPendingConnections(); }, Timeout)) {
            return false;
        }
        m_socket.reset(m_tnc.nextPendingConnection());
        return true;
    }
    void send(const QByteArray& bytes) {
        m_socket->write(bytes);
        m_socket->flush();
    }
    bool waitForError(const QByteArray& text) {
        return QTest::qWaitFor([&] { return m_error.contains(text); }, Timeout);
    }
    // Sends the signal and waits for the end; the exit status, or -1.
    int end(int signalNumber) {
        ::kill(static_cast<pid_t>(m_process.processId()), signalNumber);
        return finish();
    }
    int finish() {
        if (!QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, Timeout)) {
            return -1;
        }
        m_error += m_process.readAllStandardError();
        const int status =
            m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
        // A session that ended badly explains itself in the test's log.
        if (status != 0) {
            qWarning("vantorel-decode ended with %d:\n%s", status, m_error.constData());
        }
        return status;
    }
    const QString& recording() const { return m_recording; }
    const QByteArray& error() const { return m_error; }

private:
    QTcpServer m_tnc;
    std::unique_ptr<QTcpSocket> m_socket;
    QProcess m_process;
    QString m_recording;
    QByteArray m_error;
};

// A live session that must be refused before it starts: exit status 2, the
// message on standard error, no password shown, and nothing made (no
// recording, no archive).
inline void checkRefusedAtStart(const QString& program, const QTemporaryDir& home,
                                const QStringList& options, const QByteArray& message) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + u"/.config");
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + u"/.local/share");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home.path());
    process.start(program, QStringList{u"--kiss-tcp"_qs, u"127.0.0.1:9"_qs} + options);
    QVERIFY(process.waitForFinished(LiveDecodeSession::Timeout));
    const QByteArray error = process.readAllStandardError();
    QCOMPARE(process.exitCode(), 2);
    QVERIFY2(error.contains(message), error.constData());
    QVERIFY2(!error.contains("secret"), error.constData());
    QCOMPARE(QDir(home.path()).entryList({u"*.kss"_qs}, QDir::Files), QStringList());
    QVERIFY(!QFile::exists(home.path() + u"/.local/share/vantorel/archive.sqlite"));
}

} // namespace vantorel::testsupport
