// The history chart: the values of one channel over the records of its group,
// as bars (the bar mode box checked) or as a line, in the chart's frame.
//
// Row r of the chart is slot r of the group's table, labelled with characters
// 12..19 of the record's timestamp (the time of day), or with r when the
// timestamp is empty. Above 30 rows only every n-th row gets a label and a
// tick, n being rows / 30 rounded half to even; with 30 rows or fewer the axis
// spaces its labels by itself again. Hovering a bar or point shows its label
// and its value at full precision.
#pragma once

#include "core/telemetry_store.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class QCheckBox;
class QCPAxisTickerText;
class QCPBars;
class QCPGraph;
class QCustomPlot;
class QGroupBox;

namespace vantorel::ui {

class HistoryChart final : public QObject {
    Q_OBJECT

public:
    // Above this many rows the chart is drawn without antialiasing.
    static constexpr int AntialiasedRowLimit = 500;

    HistoryChart(QGroupBox* frame, QCustomPlot* chart, QCheckBox* barMode,
                 const core::TelemetryStore& store, char decimalSeparator);
    Q_DISABLE_COPY_MOVE(HistoryChart)

    // Draws the history of the channel anew, in the mode the bar mode box shows.
    void draw(int channel);

    // Rows per label and tick above 30 rows: rows / 30 rounded half to even;
    // 0 (automatic spacing) for 30 rows or fewer.
    static int thinningStep(int rows);
    // The label of row r: characters 12..19 of its 8-bit timestamp, or r.
    static QString rowLabel(const std::string& timestamp, int row);

    int rowCount() const { return static_cast<int>(m_rowLabels.size()); }
    bool isBarMode() const { return m_barMode; }
    bool isAutomaticSpacing() const { return m_automaticSpacing; }
    // The rows per label and tick last set by thinning.
    int labelStep() const { return m_labelStep; }
    // The ticks of the category axis: row -> label.
    QMap<double, QString> axisLabels() const;
    double seriesPenWidth() const;
    // The value drawn for row r (1..rowCount()).
    double rowValue(int row) const;
    QString toolTipAt(QPoint position) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setAxisTicks(int rows);

    QGroupBox* m_frame;
    QCustomPlot* m_chart;
    QCheckBox* m_barModeBox;
    const core::TelemetryStore& m_store;
    char m_decimalSeparator;
    QCPBars* m_bars;
    QCPGraph* m_line;
    QSharedPointer<QCPAxisTickerText> m_ticker;
    // The label of every row, kept as the 8-bit characters it is cut from:
    // a drawing of 10,000 rows makes text only for its 30-odd ticks.
    struct RowLabel {
        std::array<char, 8> characters{};
        // -1: the timestamp was empty and the label is the row number.
        std::int8_t size = -1;
    };
    static RowLabel cutLabel(const std::string& timestamp);
    static QString labelText(const RowLabel& label, int row);
    QString labelOf(int row) const;

    std::vector<RowLabel> m_rowLabels;
    bool m_barMode = true;
    bool m_automaticSpacing = true;
    int m_labelStep = 1;
};

} // namespace vantorel::ui
