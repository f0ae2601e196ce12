// SPDX-License-Identifier: GPL-3.0-or-later
// archive_window_benchmark LOCATION...: how soon the Archive window's trend
// is drawn anew after a wheel turn or a drag step, on an archive made by
// generate-archive (scripts/bench-archive window). It runs on the offscreen
// platform.
//
// The window opens over the whole archive; then wheel turns zoom in, step by
// step, from five years to a few minutes of one pass and out again, and drag
// steps pan the view at several zoom levels. Each step is timed from the
// event to the end of a replot that shows the answer to the question the
// step asked: the settling pause, the query on the window's query thread,
// and the drawing. Once with one channel, once with four stacked.
#include "ui/archive_window.h"
#include "ui/custom_plot.h"
#include "ui/trend_chart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace vantorel;

constexpr int ZoomSteps = 30;
constexpr int DragSteps = 20;

struct Timing {
    std::vector<double> ms;
};

void report(const char* what, Timing timing) {
    std::sort(timing.ms.begin(), timing.ms.end());
    const auto at = [&](double fraction) {
        return timing
            .ms[static_cast<std::size_t>(fraction * static_cast<double>(timing.ms.size() - 1))];
    };
    std::printf("  %-28s %3zu steps   median %7.2f ms   90%% %7.2f ms   slowest %7.2f ms\n", what,
                timing.ms.size(), at(0.5), at(0.9), timing.ms.back());
}

// Waits until every question asked is answered and the answers are drawn;
// the milliseconds since the timer started.
double settle(ui::ArchiveWindow& window, const QElapsedTimer& timer) {
    // The pause before the question is asked, then the answer.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (window.isAsking());
    QCoreApplication::processEvents();
    window.chart().plot()->replot(QCustomPlot::rpImmediateRefresh);
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void wheel(QCustomPlot* plot, double x, int delta) {
    const QPointF at(x, plot->height() / 2.0);
    QWheelEvent event(at, plot->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(plot, &event);
}

void measure(ui::ArchiveWindow& window, const char* label) {
    QCustomPlot* plot = window.chart().plot();
    QCPAxis* time = plot->axisRect(0)->axis(QCPAxis::atBottom);
    Timing zoom;
    Timing drag;
    QElapsedTimer timer;
    // In to a few minutes of a pass a third of the way back, then out again.
    const archive::PassInfo& pass = window.passes().pass(window.passes().rowCount() / 3);
    const double target = static_cast<double>(pass.firstTime + pass.lastTime) / 2000.0;
    for (int step = 0; step < 2 * ZoomSteps; ++step) {
        // The pause that separates one wheel turn from the next.
        QThread::msleep(30);
        QCoreApplication::processEvents();
        timer.start();
        wheel(plot, time->coordToPixel(target), step < ZoomSteps ? 240 : -240);
        zoom.ms.push_back(settle(window, timer));
        if (step % 6 == 0) {
            for (int d = 0; d < DragSteps / 10; ++d) {
                QThread::msleep(30);
                QCoreApplication::processEvents();
                timer.start();
                // Right, then back, so the wheel's point stays in view.
                const double shift = time->range().size() * (d % 2 == 0 ? 0.1 : -0.1);
                time->setRange(time->range().lower + shift, time->range().upper + shift);
                drag.ms.push_back(settle(window, timer));
            }
        }
    }
    std::printf("%s\n", label);
    report("redraw after a wheel turn", zoom);
    report("redraw after a drag step", drag);
}

bool benchmark(const std::string& text) {
    const auto location = archive::ArchiveLocation::fromText(text);
    if (!location) {
        return false;
    }
    std::printf("%s\n", location->displayText().c_str());
    ui::ArchiveWindow window(*location, {});
    window.resize(1400, 800);
    window.show();
    window.setChannels({6});
    window.applyPreset(ui::ArchiveWindow::Preset::All);
    QElapsedTimer opening;
    opening.start();
    while ((window.chart().buckets(0).empty() || window.passes().rowCount() == 0 ||
            window.isAsking()) &&
           opening.elapsed() < 120'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (window.chart().buckets(0).empty()) {
        std::fprintf(stderr, "no trend from %s\n", text.c_str());
        return false;
    }
    std::printf("  whole archive drawn after    %7.0f ms (passes and trend)\n",
                static_cast<double>(opening.elapsed()));
    measure(window, "  one channel");
    window.setChannels({6, 4, 22, 27});
    window.applyPreset(ui::ArchiveWindow::Preset::All);
    QElapsedTimer again;
    again.start();
    settle(window, again);
    measure(window, "  four channels stacked");
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: archive_window_benchmark LOCATION...\n");
        return 2;
    }
    bool allWell = true;
    for (int i = 1; i < argc; ++i) {
        allWell = benchmark(argv[i]) && allWell;
    }
    return allWell ? 0 : 1;
}
