// SPDX-License-Identifier: GPL-3.0-or-later
// vantorel-decode receiving live over loopback TCP, as a whole process:
//
//   latency     from the TNC's write of a frame to the decoder's JSON line of
//               it on the pipe (--json -), frame by frame with a pause after
//               each; median, 99th percentile and worst
//   burst       100,000 frames written at once into --hexdump, from the first
//               write to the last line, against the same frames read from a
//               file with --hexdump (start to exit); wall time, and the
//               decoder's CPU time, which a busy machine disturbs less
//
// each with the archive off, then on: into a SQLite file, and into PostgreSQL
// when VANTOREL_BENCH_POSTGRES names a database (a URI; the password from
// ~/.pgpass or PGPASSWORD). With the archive on, the burst also says when
// the archive held every frame, counted from the first write.
//
//   live_benchmark [LATENCY_FRAMES [BURST_FRAMES]]    (default 2000 100000)
#include "archive/archive.h"
#include "archive/archive_statistics.h"
#include "tools/kiss_log_builder.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace tools = vantorel::tools;

QByteArray epsFrame(int i) {
    tools::EpsFields eps;
    for (std::size_t w = 0; w < eps.words.size(); ++w) {
        eps.words[w] = static_cast<std::uint16_t>(i * 7 + w);
    }
    tools::KissLogBuilder log;
    log.eps(eps);
    return QByteArray::fromStdString(log.bytes());
}

// CPU time (user + system) of the children that ended so far, in ms.
double childrenCpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& time) {
        return time.tv_sec * 1e3 + time.tv_usec / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

struct Live {
    QTcpServer server;
    QProcess decoder;
    std::unique_ptr<QTcpSocket> socket;

    bool start(const QStringList& outputs, const QString& recording, const QStringList& archive) {
        if (!server.listen(QHostAddress::LocalHost)) {
            return false;
        }
        decoder.setProcessChannelMode(QProcess::SeparateChannels);
        decoder.setStandardErrorFile(QProcess::nullDevice());
        decoder.start(
            QStringLiteral(VANTOREL_DECODE_PATH),
            QStringList{QStringLiteral("--kiss-tcp"),
                        QStringLiteral("127.0.0.1:") + QString::number(server.serverPort()),
                        QStringLiteral("--record"), recording} +
                outputs + archive);
        if (!server.waitForNewConnection(30000)) {
            return false;
        }
        socket.reset(server.nextPendingConnection());
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return true;
    }

    void end() {
        decoder.terminate();
        decoder.waitForFinished(30000);
    }
};

// Reads the decoder's output until it holds lines newlines; false on a stall.
bool readLines(QProcess& process, qint64 lines, qint64& seen) {
    while (seen < lines) {
        if (process.bytesAvailable() == 0 && !process.waitForReadyRead(30000)) {
            return false;
        }
        seen += process.readAll().count('\n');
    }
    return true;
}

// How the archive is set for a run: its options, and its location.
struct ArchiveRun {
    const char* label;
    QStringList options;
    std::string location;
};

// Receptions in the archive at location; -1 when it cannot be read yet. Each
// run archives as a station of its own, so that every frame it receives adds
// one (the same frame from the same station within 2 s would be the same
// reception, and these runs send the same frames).
std::int64_t archivedReceptions(const std::string& location) {
    std::string error;
    const auto opened =
        vantorel::archive::Archive::open(*vantorel::archive::ArchiveLocation::fromText(location),
                                         vantorel::archive::Archive::Access::Read, error);
    vantorel::archive::ArchiveStatistics statistics;
    if (opened == nullptr || !vantorel::archive::readStatistics(*opened, statistics, error)) {
        return -1;
    }
    return statistics.receptions;
}

QStringList withStation(const ArchiveRun& archive, const char* station) {
    return archive.options.isEmpty()
               ? QStringList()
               : archive.options + QStringList{QStringLiteral("--station"), QLatin1String(station)};
}

int latency(int frames, const QString& dir, const ArchiveRun& archive) {
    Live live;
    if (!live.start({QStringLiteral("--json"), QStringLiteral("-")},
                    dir + QStringLiteral("/latency-") + QLatin1String(archive.label) +
                        QStringLiteral(".kss"),
                    withStation(archive, "QZ9BL"))) {
        std::fputs("live_benchmark: the decoder did not connect\n", stderr);
        return 1;
    }
    std::vector<double> times;
    qint64 seen = 0;
    for (int i = 0; i < frames; ++i) {
        const QByteArray frame = epsFrame(i);
        const auto start = Clock::now();
        live.socket->write(frame);
        live.socket->flush();
        if (!readLines(live.decoder, i + 1, seen)) {
            std::fputs("live_benchmark: no JSON line\n", stderr);
            return 1;
        }
        times.push_back(milliseconds(Clock::now() - start));
        QThread::usleep(500);
    }
    live.end();
    std::sort(times.begin(), times.end());
    const auto at = [&](double share) {
        return times[std::min(times.size() - 1, static_cast<std::size_t>(share * times.size()))];
    };
    std::printf("%-16s latency %d frames: median %.3f ms, p99 %.3f ms, worst %.3f ms\n",
                archive.label, frames, at(0.5), at(0.99), times.back());
    return 0;
}

int burst(int frames, const QString& dir, const ArchiveRun& archive) {
    QByteArray log;
    for (int i = 0; i < frames; ++i) {
        log += epsFrame(i);
    }
    const QString file = dir + QStringLiteral("/burst.kss");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(log) != log.size()) {
        return 1;
    }
    out.close();

    const double cpuBefore = childrenCpuMs();
    QProcess fromFile;
    fromFile.setStandardErrorFile(QProcess::nullDevice());
    const auto fileStart = Clock::now();
    fromFile.start(QStringLiteral(VANTOREL_DECODE_PATH), {QStringLiteral("--hexdump"), file});
    qint64 fileLines = 0;
    if (!readLines(fromFile, frames, fileLines)) {
        return 1;
    }
    fromFile.waitForFinished(30000);
    const double fileMs = milliseconds(Clock::now() - fileStart);
    const double fileCpuMs = childrenCpuMs() - cpuBefore;

    Live live;
    // The latency run left its receptions in the archive.
    const std::int64_t archivedBefore =
        archive.location.empty() ? 0 : archivedReceptions(archive.location);
    if (!live.start({QStringLiteral("--hexdump")},
                    dir + QStringLiteral("/burst-") + QLatin1String(archive.label) +
                        QStringLiteral(".kss"),
                    withStation(archive, "QZ9BB"))) {
        return 1;
    }
    // The TNC writes the burst as fast as the connection takes it, on a thread
    // of its own, while this one reads the decoder's lines.
    const int fd = static_cast<int>(live.socket->socketDescriptor());
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const auto liveStart = Clock::now();
    std::thread tnc([&] {
        for (qsizetype at = 0; at < log.size();) {
            const ssize_t written =
                ::write(fd, log.constData() + at, static_cast<std::size_t>(log.size() - at));
            if (written <= 0) {
                return;
            }
            at += written;
        }
    });
    qint64 liveLines = 0;
    const bool complete = readLines(live.decoder, frames, liveLines);
    const double liveMs = milliseconds(Clock::now() - liveStart);
    tnc.join();
    double archivedMs = 0;
    if (!archive.location.empty()) {
        while (archivedReceptions(archive.location) < archivedBefore + frames &&
               Clock::now() - liveStart < std::chrono::seconds(120)) {
            QThread::msleep(20);
        }
        archivedMs = milliseconds(Clock::now() - liveStart);
    }
    const double cpuBeforeEnd = childrenCpuMs();
    live.end();
    const double liveCpuMs = childrenCpuMs() - cpuBeforeEnd;
    if (!complete) {
        std::fputs("live_benchmark: the burst stalled\n", stderr);
        return 1;
    }

    std::printf("%-16s burst %d frames: file %.1f ms (%.0f frames/s), live TCP %.1f ms "
                "(%.0f frames/s), live/file throughput %.2f; decoder CPU file %.1f ms, "
                "live %.1f ms",
                archive.label, frames, fileMs, frames / fileMs * 1000, liveMs,
                frames / liveMs * 1000, fileMs / liveMs, fileCpuMs, liveCpuMs);
    if (!archive.location.empty()) {
        std::printf("; every frame archived after %.1f ms", archivedMs);
    }
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int latencyFrames = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int burstFrames = argc > 2 ? std::atoi(argv[2]) : 100000;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        return 1;
    }
    std::vector<ArchiveRun> runs;
    runs.push_back({"archive off", {}, {}});
    const std::string sqlite =
        QString(dir.path() + QStringLiteral("/archive.sqlite")).toStdString();
    runs.push_back({"archive sqlite",
                    QStringList{QStringLiteral("--archive"), QString::fromStdString(sqlite)},
                    sqlite});
    if (const QByteArray postgres = qgetenv("VANTOREL_BENCH_POSTGRES"); !postgres.isEmpty()) {
        runs.push_back({"archive postgres",
                        QStringList{QStringLiteral("--archive"), QString::fromLatin1(postgres)},
                        postgres.toStdString()});
    }
    for (const ArchiveRun& run : runs) {
        if (const int status = latency(latencyFrames, dir.path(), run); status != 0) {
            return status;
        }
        if (const int status = burst(burstFrames, dir.path(), run); status != 0) {
            return status;
        }
    }
    return 0;
}
