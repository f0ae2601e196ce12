// SPDX-License-Identifier: GPL-3.0-or-later
// The temporary files a program ended by a signal leaves behind: none, however
// the signals come. Each round forks a child that registers its files, installs
// the handlers and spins; the test then signals it as a user, kill or timeout
// would, and looks for what is left.
#include "export/temporary_files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using vantorel::exports::TemporaryFiles;

namespace {

// One signal, sent to the process itself or to its whole process group.
struct Delivery {
    int signalNumber = SIGTERM;
    bool toGroup = false;
};

} // namespace

Q_DECLARE_METATYPE(Delivery)

namespace {

constexpr int FilesPerRound = 8;

// The child's part: never returns.
[[noreturn]] void spinWithFiles(const QList<QByteArray>& paths, int readyFd) {
    ::setpgid(0, 0);
    for (const QByteArray& path : paths) {
        TemporaryFiles::add(path.constData());
        ::close(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600));
    }
    TemporaryFiles::removeOnSignals();
    const char ready = 'r';
    [[maybe_unused]] const ssize_t written = ::write(readyFd, &ready, 1);
    // Busy reading when the signals come, as a program reading a log is.
    static char buffer[1 << 20];
    const int zero = ::open("/dev/zero", O_RDONLY);
    for (;;) {
        [[maybe_unused]] const ssize_t got = ::read(zero, buffer, sizeof buffer);
    }
}

} // namespace

class TestTemporaryFiles final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The second signal of a pair can arrive while the first one's handler
    // runs, or just as the kernel hands the first one over: removal must
    // finish either way, and the program end by the first signal. A race is
    // won or lost in microseconds, so every row is tried many times.
    void noFileOutlivesTheSignals_data() {
        QTest::addColumn<QList<Delivery>>("deliveries");
        QTest::addColumn<int>("rounds");
        QTest::newRow("SIGTERM") << QList<Delivery>{{SIGTERM, false}} << 20;
        QTest::newRow("SIGHUP") << QList<Delivery>{{SIGHUP, false}} << 20;
        // timeout signals the program, then its process group, then both
        // again with SIGCONT.
        QTest::newRow("as timeout sends SIGTERM")
            << QList<Delivery>{{SIGTERM, false}, {SIGTERM, true}, {SIGCONT, false}, {SIGCONT, true}}
            << 1500;
    }

    void noFileOutlivesTheSignals() {
        QFETCH(QList<Delivery>, deliveries);
        QFETCH(int, rounds);
        QList<QByteArray> paths;
        for (int i = 0; i < FilesPerRound; ++i) {
            paths += QFile::encodeName(m_dir.filePath(u".out%1.tmp"_qs.arg(i)));
        }
        int roundsLeavingFiles = 0;
        for (int round = 0; round < rounds; ++round) {
            int ready[2];
            QCOMPARE(::pipe(ready), 0);
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                spinWithFiles(paths, ready[1]);
            }
            ::close(ready[1]);
            char byte = 0;
            QCOMPARE(::read(ready[0], &byte, 1), ssize_t{1});
            ::close(ready[0]);
            for (const Delivery& delivery : deliveries) {
                ::kill(delivery.toGroup ? -child : child, delivery.signalNumber);
            }
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFSIGNALED(status));
            QCOMPARE(WTERMSIG(status), deliveries.front().signalNumber);
            const QStringList left = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
            if (!left.isEmpty()) {
                ++roundsLeavingFiles;
                for (const QString& name : left) {
                    QFile::remove(m_dir.filePath(name));
                }
            }
        }
        QVERIFY2(roundsLeavingFiles == 0,
                 qPrintable(u"%1 of %2 rounds left files"_qs.arg(roundsLeavingFiles).arg(rounds)));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestTemporaryFiles)
#include "test_temporary_files.moc"
