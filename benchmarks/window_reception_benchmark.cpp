// SPDX-License-Identifier: GPL-3.0-or-later
// window_reception_benchmark: the main window receiving live from a KISS
// server on the loopback interface, on the offscreen platform.
//
//   latency  a frame written by the server, one at a time with pauses
//            between, until the window's hex dump shows its row, the counts
//            label the new count and the record display the new record;
//            median, 99th percentile and worst of many
//   burst    100,000 frames written by the server at once: how long the
//            window takes for them, how often the chart of the selected
//            channel was redrawn meanwhile (per second, and the shortest time
//            between two drawings), and the longest gap between two event
//            passes, which is how long the window keeps the user waiting
//   stream   the same frames written in 200 pieces 10 ms apart: the chart's
//            drawings while a TNC keeps delivering
//
// Each with the archive off, then on (the window's default once a callsign
// is set): into a SQLite file, and into PostgreSQL when
// VANTOREL_BENCH_POSTGRES names a database (a URI; the password from
// ~/.pgpass or PGPASSWORD).
#include "benchmark_log.h"
#include "live/station_settings.h"
#include "tools/kiss_log_builder.h"
#include "ui/hex_dump_model.h"
#include "ui/history_chart.h"
#include "ui/main_window.h"
#include "ui/reading_view.h"
#include "ui/receive_command.h"
#include "ui/record_display.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr int LatencySamples = 300;
constexpr int BurstFrames = 100000;

// Runs the event loop until done() or the time is up; false when it is up.
template <typename Done>
bool runUntil(Done done, int timeoutMs = 60000) {
    const auto start = Clock::now();
    while (!done()) {
        if (millisecondsSince(start) > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    return values[index];
}

struct Session {
    QTemporaryDir folder;
    QTcpServer server;
    vantorel::ui::MainWindow window{folder.path()};
    QTcpSocket* tnc = nullptr;

    bool start() {
        window.show();
        if (!folder.isValid() || !server.listen(QHostAddress::LocalHost, 0)) {
            return false;
        }
        if (!window.startReceiving(
                vantorel::live::TcpEndpoint{QStringLiteral("127.0.0.1"), server.serverPort()},
                QFile::encodeName(folder.path()).toStdString())) {
            return false;
        }
        if (!runUntil([&] { return server.hasPendingConnections(); })) {
            return false;
        }
        tnc = server.nextPendingConnection();
        return runUntil([&] {
            return window.receiveCommand().reception().state().phase ==
                   vantorel::live::ConnectionState::Phase::Connected;
        });
    }
    QString label(const char* name) const {
        return window.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
};

void latency() {
    Session session;
    if (!session.start()) {
        std::printf("latency: could not start a reception\n");
        return;
    }
    std::vector<double> samples;
    for (int i = 0; i < LatencySamples; ++i) {
        vantorel::tools::EpsFields fields;
        fields.words[0] = static_cast<std::uint16_t>(i);
        vantorel::tools::KissLogBuilder frame;
        frame.eps(fields);
        const QByteArray bytes = QByteArray::fromStdString(frame.bytes());
        const int rows = session.window.readingView().hexDump().rowCount();
        const QString counts = session.label("countsLabel");
        const QString counter = session.label("recordCounter");
        const auto start = Clock::now();
        session.tnc->write(bytes);
        session.tnc->flush();
        const bool shown = runUntil(
            [&] {
                return session.window.readingView().hexDump().rowCount() > rows &&
                       session.label("countsLabel") != counts &&
                       session.label("recordCounter") != counter;
            },
            5000);
        if (!shown) {
            std::printf("latency: frame %d not shown within 5 s\n", i);
            return;
        }
        samples.push_back(millisecondsSince(start));
        // A TNC hands out frames of a pass seconds apart, not back to back.
        const auto pause = Clock::now();
        runUntil([&] { return millisecondsSince(pause) >= 5; });
    }
    std::printf("latency, arrival to hex-dump row, counts and record display (%d frames):\n"
                "  median %.3f ms, p99 %.3f ms, worst %.3f ms\n",
                LatencySamples, percentile(samples, 0.5), percentile(samples, 0.99),
                percentile(samples, 1.0));
}

void burst(bool spread) {
    Session session;
    if (!session.start()) {
        std::printf("burst: could not start a reception\n");
        return;
    }
    const vantorel::benchmarks::BenchmarkLog log =
        vantorel::benchmarks::makeBenchmarkLog(BurstFrames);
    const int drawingsBefore = session.window.historyChart().liveDrawings();

    double longestGap = 0;
    const auto start = Clock::now();
    Clock::time_point lastPass = start;
    std::vector<double> drawingTimes;
    int seenDrawings = drawingsBefore;
    // Runs in every event pass, those the window makes between frames too.
    QTimer passes;
    passes.setInterval(0);
    QObject::connect(&passes, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longestGap =
            std::max(longestGap, std::chrono::duration<double, std::milli>(now - lastPass).count());
        lastPass = now;
        if (session.window.historyChart().liveDrawings() != seenDrawings) {
            seenDrawings = session.window.historyChart().liveDrawings();
            drawingTimes.push_back(millisecondsSince(start));
        }
    });
    passes.start();
    const QByteArray bytes = QByteArray::fromStdString(log.bytes);
    // All at once, or in pieces of 1/200 of the log every 10 ms: a TNC that
    // keeps delivering for two seconds.
    if (!spread) {
        session.tnc->write(bytes);
    } else {
        constexpr int Pieces = 200;
        const qsizetype piece = bytes.size() / Pieces + 1;
        for (qsizetype offset = 0; offset < bytes.size(); offset += piece) {
            session.tnc->write(bytes.mid(offset, piece));
            const auto pause = Clock::now();
            runUntil([&] { return millisecondsSince(pause) >= 10; });
        }
    }
    const bool done = runUntil(
        [&] {
            return session.window.receiveCommand().reception().state().frames >= log.dataFrames;
        },
        300000);
    const double milliseconds = millisecondsSince(start);
    passes.stop();
    if (!done) {
        std::printf("burst: not all frames arrived\n");
        return;
    }
    // The chart catches up once more after the last frames.
    constexpr double CatchUpMs = 150;
    runUntil([&] { return millisecondsSince(start) >= milliseconds + CatchUpMs; });
    const int drawings = session.window.historyChart().liveDrawings() - drawingsBefore;
    double shortestBetween = 1e9;
    for (std::size_t i = 1; i < drawingTimes.size(); ++i) {
        shortestBetween = std::min(shortestBetween, drawingTimes[i] - drawingTimes[i - 1]);
    }
    std::printf("%s of %d frames (%d data frames, %zu bytes):\n"
                "  %.0f ms, %.0f frames/s\n"
                "  chart drawn %d times in %.0f ms (catching up included), %.1f per second;\n"
                "  shortest time between two drawings: %.1f ms (0: fewer than two)\n"
                "  longest gap between event passes: %.1f ms\n",
                spread ? "stream over 2 s" : "burst", log.frames, log.dataFrames, log.bytes.size(),
                milliseconds, log.frames / (milliseconds / 1000.0), drawings,
                milliseconds + CatchUpMs, drawings / ((milliseconds + CatchUpMs) / 1000.0),
                drawingTimes.size() > 1 ? shortestBetween : 0.0, longestGap);
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The settings the window reads at each start, in a folder of this run's own.
    QTemporaryDir configuration;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configuration.path());
    vantorel::live::StationSettings station;
    station.callsign = QStringLiteral("QZ9BW");
    station.save();
    struct Mode {
        const char* label;
        QString location;
    };
    std::vector<Mode> modes{{"archive off", {}},
                            {"archive sqlite", configuration.path() + u"/archive.sqlite"}};
    if (const QByteArray postgres = qgetenv("VANTOREL_BENCH_POSTGRES"); !postgres.isEmpty()) {
        modes.push_back({"archive postgres", QString::fromLatin1(postgres)});
    }
    for (const Mode& mode : modes) {
        vantorel::live::ArchiveSettings archive;
        archive.location = mode.location;
        archive.liveReception = !mode.location.isEmpty();
        archive.save();
        std::printf("%s\n", mode.label);
        latency();
        burst(false);
        burst(true);
    }
    return 0;
}
