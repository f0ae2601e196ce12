// SPDX-License-Identifier: GPL-3.0-or-later
// The history chart: the values of one channel over the records of its group,
// as bars (the bar mode box "B" checked) or as a line, in a frame of its own
// whose caption names the channel and its unit. The frame owns the chart, the
// box and the time span at its upper right; clicking the box draws the same
// channel again in the other mode.
//
// Row r of the chart is record r of the group's table; its labels, their
// thinning and the span of times follow ChartAxis.
//
// The chart is there to be explored along its rows: the mouse wheel zooms and
// a drag pans, both only along the record axis and never beyond the first or
// last row; a double-click shows the whole history again. The labels are
// thinned for the rows in view by the same rule. A marker (a highlighted bar,
// or a vertical line and a ring in line mode) shows the record the scroll bar
// is on, and a click on a row chooses that record. Hovering a row shows
// "Record 57 · 2026-11-21 10:19:10 UTC · 7.92 V": its number, full time, the
// value as its value box shows it, and the unit. Beside the chart, the first
// and last time of the rows in view.
//
// With limits on its channel, the chart draws each threshold as a dashed line
// and marks the rows outside them with dots, dark yellow or red.
//
// Records that come in live redraw the chart at most ten times a second: a
// burst of thousands of frames a second would otherwise spend its time
// drawing.
#pragma once

#include "chart_axis.h"
#include "core/channel_limits.h"
#include "core/telemetry_store.h"
#include "reading_view.h"

#include <QGroupBox>
#include <QPoint>
#include <QSharedPointer>
#include <QString>
#include <QTimer>

#include <array>
#include <string_view>
#include <vector>

class QCheckBox;
class QCPAxisTickerText;
class QCPBars;
class QCPGraph;
class QCPItemStraightLine;
class QCPItemTracer;
class QCPLayer;
class QCPRange;
class QCustomPlot;
class QLabel;
class QMouseEvent;

namespace vantorel::ui {

class HistoryChart final : public QGroupBox {
    Q_OBJECT

public:
    // Above this many rows the chart is drawn without antialiasing.
    static constexpr int AntialiasedRowLimit = 500;
    // The fewest rows a zoom shows.
    static constexpr double MinimumVisibleRows = 5.0;

    HistoryChart(const core::TelemetryStore& store, char decimalSeparator, QWidget* parent);
    Q_DISABLE_COPY_MOVE(HistoryChart)
    ~HistoryChart() override;

    // Draws the history of the channel anew, in the mode the bar mode box
    // shows, with every row in view.
    void draw(int channel);
    // Draws the channel drawn last anew after records were added: the whole
    // history again, or, when the user has zoomed in, the same rows.
    void redraw();
    // Records came in live: the chart is drawn again a moment later when its
    // channel's group is among the groups.
    void recordsAdded(const GroupSet& groups);
    // The operator's limits changed: the chart draws its channel again
    // against them.
    void setLimits(const core::ChannelLimits& limits);
    // The rows outside the channel's limits at level (Yellow or Red), as
    // the last drawing marked them.
    QVector<double> rowsOutside(core::LimitLevel level) const;
    QColor pointColour(core::LimitLevel level) const;
    // The threshold lines drawn: their values, by LimitKey (none when unset).
    std::array<std::optional<double>, core::LimitKeyCount> limitLines() const;
    // A drawing still waiting for its moment is made at once.
    void drawPending();
    // How many times the chart has been drawn for records that came in live.
    int liveDrawings() const { return m_liveDrawings; }

    QCustomPlot* plot() const { return m_plot; }
    QCheckBox* barModeBox() const { return m_barModeBox; }

    int rowCount() const { return static_cast<int>(m_rowLabels.size()); }
    bool isBarMode() const { return m_barMode; }
    // The whole history's label spacing, as the last drawing set it.
    bool isAutomaticSpacing() const { return m_automaticSpacing; }
    int labelStep() const { return m_labelStep; }
    // The ticks of the category axis for the rows in view: row -> label.
    QMap<double, QString> axisLabels() const;
    double seriesPenWidth() const;
    // The value drawn for row r (1..rowCount()).
    double rowValue(int row) const;

    // The record axis's range in view, in rows (row r spans r - 0.5..r + 0.5).
    double visibleLower() const;
    double visibleUpper() const;
    // Shows every row again.
    void showAll();

    // Marks the record the scroll bar is on; a position that is no row of the
    // chart shows no marker.
    void setMarker(int position);
    // The row marked, 0 when no marker shows.
    int markedRow() const;

    // The row under a point of the chart widget, 0 when none.
    int rowAt(QPoint position) const;
    QString toolTipAt(QPoint position) const;
    // The text beside the chart: first and last time of the rows in view.
    QString timeSpanText() const;

signals:
    // The user clicked row r.
    void recordChosen(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::string_view timestampOf(int row) const;
    QString labelOf(int row) const;
    QString valueText(int row) const;
    // Keeps the record axis within the rows; thins the labels and updates the
    // time span for the rows in view.
    void rangeChanged(const QCPRange& range);
    void setAxisTicks();
    void placeMarker();
    // Moves the rows in view to the marked row when it moved out of them
    // since the last time; true when they moved.
    bool revealMarker();
    void fitMarkerWidth();
    void mousePressed(QMouseEvent* event);
    void mouseReleased(QMouseEvent* event);
    void drawLive();
    void drawLimits(const QVector<double>& keys, const QVector<double>& values);

    QCustomPlot* m_plot;
    QCheckBox* m_barModeBox;
    const core::TelemetryStore& m_store;
    char m_decimalSeparator;
    QCPBars* m_bars;
    QCPGraph* m_line;
    QSharedPointer<QCPAxisTickerText> m_ticker;
    QCPLayer* m_markerLayer;
    QCPBars* m_markerBar;
    QCPItemStraightLine* m_markerLine;
    QCPItemTracer* m_markerRing;
    QLabel* m_timeSpanLabel;
    core::ChannelLimits m_limits;
    std::array<QCPItemStraightLine*, core::LimitKeyCount> m_limitLines{};
    // Yellow, red.
    std::array<QCPGraph*, 2> m_outsidePoints{};

    int m_channel = 0;
    // The label of every row; the full timestamps of the tooltip and the time
    // span are read from the store when they are shown.
    std::vector<ChartAxis::RowLabel> m_rowLabels;
    bool m_barMode = true;
    bool m_automaticSpacing = true;
    int m_labelStep = 1;
    int m_markerPosition = 1;
    bool m_adjustingRange = false;
    QPoint m_pressedAt;
    bool m_pressed = false;
    bool m_revealMarker = false;
    QTimer m_clickTimer;
    int m_clickedRow = 0;
    QTimer m_liveTimer;
    GroupSet m_groupsNotDrawn;
    int m_liveDrawings = 0;
};

} // namespace vantorel::ui
