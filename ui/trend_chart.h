// SPDX-License-Identifier: GPL-3.0-or-later
// The Archive window's trend: up to four channels stacked, one above the
// other, on one true UTC time axis. Each channel shows its buckets as a band
// from min to max (an upright rectangle per bucket, a little wider than the
// bucket so neighbours close up into a band: drawn as one filled shape, a
// spiky band of a thousand buckets took the painter half a second, and as
// two-pixel strokes most of a replot) with the mean as a line;
// the line breaks between passes (trend_series.h), where the band has no
// buckets. The operator's limits are dashed lines, and a
// bucket whose min or max lies outside them gets a dot, dark yellow or red.
//
// The wheel zooms and a drag pans the time axis of all channels together;
// the chart then tells viewChanged, and the window asks the archive for
// buckets of the new view, about one per pixel. A wheel turn draws the
// chart once, with the answer; only an answer slower than StaleRedrawMs has
// the old buckets drawn at the new zoom first. Hovering a bucket shows its
// time, min, mean, max and count; a click tells the time clicked, which the
// window turns into the pass there.
#pragma once

#include "archive_queries.h"
#include "core/channel_limits.h"

#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <array>
#include <string>
#include <vector>

class QCPAxisRect;
class QCPFinancial;
class QCPGraph;
class QCPItemRect;
class QCPItemStraightLine;
class QCustomPlot;
class QWheelEvent;

namespace vantorel::ui {

class TrendChart final : public QWidget {
    Q_OBJECT

public:
    explicit TrendChart(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(TrendChart)
    ~TrendChart() override;

    // One stacked chart per channel (1 to MaxTrendSlots), emptied.
    void setChannels(const std::vector<int>& channels);
    const std::vector<int>& channels() const { return m_channels; }
    void setLimits(const core::ChannelLimits& limits);
    // Shows from..to (seconds since 1970, UTC) without telling viewChanged.
    void setView(double from, double to);
    double viewFrom() const;
    double viewTo() const;
    // About one bucket per pixel of the time axis.
    int bucketsWanted() const;
    // The answer for a slot; ignored when the slot's channel changed since.
    void showAnswer(const TrendAnswer& answer);
    const std::vector<archive::TrendBucket>& buckets(int slot) const;
    // Spans (seconds) shaded behind the charts: the passes selected.
    void setHighlightedSpans(const std::vector<std::pair<double, double>>& spans);
    const std::vector<std::pair<double, double>>& highlightedSpans() const {
        return m_highlightSpans;
    }

    // Dots of the buckets outside the limits in slot, by level.
    int pointsOutside(int slot, core::LimitLevel level) const;
    QString toolTipAt(QPoint position) const;
    QCustomPlot* plot() const { return m_plot; }

    // The chart as an opaque PNG. False with errorString.
    bool savePng(const QString& path, QString& errorString);
    // The buckets of every slot as CSV in the program's file style.
    std::string bucketsCsv() const;

signals:
    // The user zoomed or panned; from and to in seconds.
    void viewChanged(double from, double to);
    // A click (no drag) at this time, in seconds.
    void timeClicked(double seconds);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Slot {
        int channel = 0;
        QCPAxisRect* rect = nullptr;
        // An upright rectangle per bucket from its min to its max.
        QCPFinancial* band = nullptr;
        QCPGraph* mean = nullptr;
        std::array<QCPGraph*, 2> outside{};
        std::array<QCPItemStraightLine*, core::LimitKeyCount> limitLines{};
        std::vector<archive::TrendBucket> buckets;
        std::int64_t passGapMs = 0;
    };
    void rangeChanged(double from, double to);
    void drawLimits(Slot& slot);
    void setTickFormat();
    int slotAt(QPoint position) const;
    void zoom(const QWheelEvent& wheel);

    QCustomPlot* m_plot;
    std::vector<int> m_channels;
    std::vector<Slot> m_slots;
    core::ChannelLimits m_limits;
    std::vector<QCPItemRect*> m_highlights;
    std::vector<std::pair<double, double>> m_highlightSpans;
    bool m_settingView = false;
    QPoint m_pressedAt;
    // Draws the old buckets at a wheel turn's zoom while its answer is slow.
    QTimer m_staleRedraw;
};

} // namespace vantorel::ui
