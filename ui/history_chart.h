// SPDX-License-Identifier: GPL-3.0-or-later
// The history chart: the values of one channel over the records of its group,
// as bars (the bar mode box checked) or as a line, in the chart's frame.
//
// Row r of the chart is slot r of the group's table, labelled with characters
// 12..19 of the record's timestamp (the time of day), or with r when the
// timestamp is empty. Above 30 rows only every n-th row gets a label and a
// tick, n being rows / 30 rounded half to even; with 30 rows or fewer the axis
// spaces its labels by itself again.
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
#pragma once

#include "core/telemetry_store.h"

#include <QObject>
#include <QPoint>
#include <QSharedPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <string>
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
class QGroupBox;
class QLabel;
class QMouseEvent;

namespace vantorel::ui {

class HistoryChart final : public QObject {
    Q_OBJECT

public:
    // Above this many rows the chart is drawn without antialiasing.
    static constexpr int AntialiasedRowLimit = 500;
    // The fewest rows a zoom shows.
    static constexpr double MinimumVisibleRows = 5.0;

    HistoryChart(QGroupBox* frame, QCustomPlot* chart, QCheckBox* barMode,
                 const core::TelemetryStore& store, char decimalSeparator);
    Q_DISABLE_COPY_MOVE(HistoryChart)

    // Draws the history of the channel anew, in the mode the bar mode box
    // shows, with every row in view.
    void draw(int channel);
    // Draws the channel drawn last anew after records were added: the whole
    // history again, or, when the user has zoomed in, the same rows.
    void redraw();

    // Rows per label and tick above 30 rows: rows / 30 rounded half to even;
    // 0 (automatic spacing) for 30 rows or fewer.
    static int thinningStep(int rows);
    // The label of row r: characters 12..19 of its 8-bit timestamp, or r.
    static QString rowLabel(std::string_view timestamp, int row);
    // "first – last" of two timestamps, the date of the last left out when
    // both fall on the same day.
    static QString timeSpan(std::string_view first, std::string_view last);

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

private:
    std::string_view timestampOf(int row) const;
    QString labelOf(int row) const;
    QString valueText(int row) const;
    // Keeps the record axis within the rows; thins the labels and updates the
    // time span for the rows in view.
    void rangeChanged(const QCPRange& range);
    void setAxisTicks();
    void placeMarker();
    void fitMarkerWidth();
    void mousePressed(QMouseEvent* event);
    void mouseReleased(QMouseEvent* event);

    QGroupBox* m_frame;
    QCustomPlot* m_chart;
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

    int m_channel = 0;
    // The label of every row, kept as the 8-bit characters it is cut from:
    // a drawing of 10,000 rows makes text only for its 30-odd ticks. The full
    // timestamps of the tooltip and the time span are read from the store
    // when they are shown.
    struct RowLabel {
        std::array<char, 8> characters{};
        // -1: the timestamp was empty and the label is the row number.
        std::int8_t size = -1;
    };
    static RowLabel cutLabel(std::string_view timestamp);
    std::vector<RowLabel> m_rowLabels;
    bool m_barMode = true;
    bool m_automaticSpacing = true;
    int m_labelStep = 1;
    int m_markerPosition = 1;
    bool m_adjustingRange = false;
    QPoint m_pressedAt;
    bool m_pressed = false;
};

} // namespace vantorel::ui
