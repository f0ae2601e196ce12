// SPDX-License-Identifier: GPL-3.0-or-later
// window_benchmark: the main window's reading, chart and scroll step, timed on
// the offscreen platform, with the hex dump's memory against its text.
//
//   reading          a 100,000-frame log read in the window (openFiles) against
//                    the same file read headless: in this process (KissReader,
//                    a listener that takes the hex-dump lines and does nothing
//                    with them), and by the headless decoder vantorel-decode as
//                    a whole process
//   event passes     the longest gap between two event passes while ten
//                    names of that log are read as one selection
//   drawHistory      10,000 rows, bar and line mode, replot included
//   showRecord       one step of the record scroll bar
//   zoom step        one turn of the mouse wheel over a 10,000-row chart,
//                    replot and paint included (in and out in turn)
//   marker move      the marker moved to another record of that chart, its
//                    layer redrawn and the chart painted
//   hex dump memory  bytes the model allocates, and the heap it takes, against
//                    the bytes of its lines
//
// Times are the best of several runs (readings) or the mean and worst of many
// (chart, scroll step). It runs on the offscreen platform.
#include "benchmark_log.h"
#include "core/kiss_reader.h"
#include "core/reader_listener.h"
#include "core/telemetry_store.h"
#include "ui/custom_plot.h"
#include "ui/hex_dump_model.h"
#include "ui/history_chart.h"
#include "ui/main_window.h"
#include "ui/reading_view.h"
#include "ui/record_display.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class NullListener final : public vantorel::core::ReaderListener {
public:
    explicit NullListener(vantorel::ui::HexDumpModel* model = nullptr)
        : m_model(model) {}
    void showTimestamp(std::string_view) override {}
    void addHexDumpLine(std::string_view line) override {
        if (m_model != nullptr) {
            m_model->append(line);
        }
    }
    void recordStored(vantorel::core::ChannelGroup, int) override {}
    void yieldToEvents() override {}
    void fileFinished() override {}

private:
    vantorel::ui::HexDumpModel* m_model;
};

double headlessReading(const std::string& path) {
    vantorel::core::TelemetryStore store;
    NullListener listener;
    vantorel::core::KissReader reader(store, listener);
    store.resetCounts();
    const auto start = Clock::now();
    reader.readKissFile(path);
    return millisecondsSince(start);
}

// The headless decoder as a user runs it, process start included; -1 when it
// could not be run.
double decoderProcess(const QString& path) {
    QProcess decoder;
    const auto start = Clock::now();
    decoder.start(QStringLiteral(VANTOREL_DECODE_PATH), {path});
    if (!decoder.waitForFinished(60000) || decoder.exitStatus() != QProcess::NormalExit ||
        decoder.exitCode() != 0) {
        return -1;
    }
    return millisecondsSince(start);
}

struct WindowReading {
    double milliseconds = 0;
    double longestGap = 0;
    int passes = 0;
};

WindowReading windowReading(const QStringList& paths, const QString& programDirectory) {
    vantorel::ui::MainWindow window(programDirectory);
    window.show();
    // The first paint of a new window is no part of a reading.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    window.repaint();
    QCoreApplication::processEvents();

    WindowReading result;
    Clock::time_point lastPass;
    QTimer passes;
    passes.setInterval(0);
    QObject::connect(&passes, &QTimer::timeout, [&] {
        if (!window.isReading()) {
            return;
        }
        const auto now = Clock::now();
        if (result.passes > 0) {
            result.longestGap =
                std::max(result.longestGap,
                         std::chrono::duration<double, std::milli>(now - lastPass).count());
        }
        lastPass = now;
        ++result.passes;
    });
    passes.start();
    const auto start = Clock::now();
    window.openFiles(paths);
    result.milliseconds = millisecondsSince(start);
    passes.stop();
    return result;
}

struct Spread {
    double mean = 0;
    double worst = 0;
};

template <typename F>
Spread timeEach(int runs, F&& step) {
    Spread spread;
    double total = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        step(i);
        const double ms = millisecondsSince(start);
        total += ms;
        spread.worst = std::max(spread.worst, ms);
    }
    spread.mean = total / runs;
    return spread;
}

// Heap in use, the blocks malloc maps by themselves included.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.kss"));
    const vantorel::benchmarks::BenchmarkLog log = vantorel::benchmarks::makeBenchmarkLog(100000);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(log.bytes.data(), static_cast<qint64>(log.bytes.size())) !=
                static_cast<qint64>(log.bytes.size())) {
            std::fprintf(stderr, "cannot write the log\n");
            return 1;
        }
    }
    const std::string nativePath = QFile::encodeName(path).toStdString();
    std::printf("log: %d data frames, %d frames, %zu bytes\n", log.dataFrames, log.frames,
                log.bytes.size());

    constexpr int Runs = 9;
    double headless = 1e9;
    for (int i = 0; i < Runs; ++i) {
        headless = std::min(headless, headlessReading(nativePath));
    }
    double decoder = 1e9;
    for (int i = 0; i < Runs; ++i) {
        decoder = std::min(decoder, decoderProcess(path));
    }
    WindowReading best;
    best.milliseconds = 1e9;
    for (int i = 0; i < Runs; ++i) {
        const WindowReading run = windowReading({path}, dir.path());
        if (run.milliseconds < best.milliseconds) {
            best = run;
        }
    }
    // Ten names of the log as one selection: a reading long enough for many
    // passes, each file ending with a chart of 10,000 rows.
    QStringList tenFiles;
    for (int i = 0; i < 10; ++i) {
        tenFiles.append(dir.filePath(QStringLiteral("copy%1.kss").arg(i)));
        QFile::link(path, tenFiles.back());
    }
    const WindowReading longReading = windowReading(tenFiles, dir.path());
    std::printf("reading: window %.1f ms; headless in process %.1f ms (ratio %.2f); "
                "vantorel-decode process %.1f ms (ratio %.2f)\n",
                best.milliseconds, headless, best.milliseconds / headless, decoder,
                best.milliseconds / decoder);
    std::printf("event passes: ten files, %d frames in %.0f ms: %d passes, longest gap %.1f ms\n",
                10 * log.frames, longReading.milliseconds, longReading.passes,
                longReading.longestGap);

    vantorel::ui::MainWindow window(dir.path());
    window.show();
    window.openFiles({path});
    QCoreApplication::processEvents();
    auto* barModeCheck = window.findChild<QCheckBox*>(QStringLiteral("barModeCheck"));
    const Spread bars = timeEach(50, [&](int i) { window.historyChart().draw(i % 21); });
    barModeCheck->setChecked(false);
    const Spread lines = timeEach(50, [&](int i) { window.historyChart().draw(i % 21); });
    barModeCheck->setChecked(true);
    std::printf("drawHistory, %d rows: bars mean %.2f ms, worst %.2f ms; line mean %.2f ms, worst "
                "%.2f ms\n",
                window.historyChart().rowCount(), bars.mean, bars.worst, lines.mean, lines.worst);

    auto* scroll = window.findChild<QScrollBar*>(QStringLiteral("recordScrollBar"));
    const Spread steps = timeEach(5000, [&](int i) { scroll->setValue(1 + (i + 1) % 10000); });
    std::printf("showRecord step: mean %.3f ms, worst %.3f ms\n", steps.mean, steps.worst);

    window.recordDisplay().selectChannel(6);
    QCoreApplication::processEvents();
    auto* chart = window.findChild<QCustomPlot*>(QStringLiteral("chart"));
    const QPointF middle = chart->axisRect()->rect().center();
    const Spread zooms = timeEach(200, [&](int i) {
        // Three steps in, three out: the chart keeps returning to its whole range.
        const int direction = (i / 3) % 2 == 0 ? 1 : -1;
        QWheelEvent wheel(middle, chart->mapToGlobal(middle), QPoint(), QPoint(0, 120 * direction),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(chart, &wheel);
        QCoreApplication::processEvents();
    });
    window.historyChart().showAll();
    QCoreApplication::processEvents();
    const Spread markers = timeEach(500, [&](int i) {
        window.historyChart().setMarker(1 + (i * 37) % 10000);
        chart->repaint();
    });
    std::printf("chart, %d rows: zoom step mean %.2f ms, worst %.2f ms; marker move mean %.2f ms, "
                "worst %.2f ms\n",
                window.historyChart().rowCount(), zooms.mean, zooms.worst, markers.mean,
                markers.worst);

    auto model = std::make_unique<vantorel::ui::HexDumpModel>();
    {
        vantorel::core::TelemetryStore store;
        NullListener listener(model.get());
        vantorel::core::KissReader reader(store, listener);
        const std::size_t heapWithStore = heapInUse();
        reader.readKissFile(nativePath);
        const std::size_t heapAfter = heapInUse();
        const double text = static_cast<double>(model->textBytes());
        std::printf("hex dump: %d lines, %.0f bytes of text; model allocates %.3fx, heap grows "
                    "%.3fx\n",
                    model->lineCount(), text, static_cast<double>(model->allocatedBytes()) / text,
                    static_cast<double>(heapAfter - heapWithStore) / text);
    }
    return 0;
}
