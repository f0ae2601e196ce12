// Channel selection and record display.
//
// The selected channel decides which group's table the scroll bar HScroll1
// runs over, whose record time Label6 shows and which value box is
// highlighted. The position p of HScroll1 is a slot number applied to all
// three tables at once: the 32 boxes show slot p of their own group's table,
// whether or not that group has p records (a slot above the count shows what
// an earlier reading left there, or zeros). Label9 shows p and the selected
// group's count, as 12/57.
#pragma once

#include "core/telemetry_store.h"

#include <QtGlobal>

#include <cstdint>

class QLabel;
class QScrollBar;

namespace vantorel::ui {

class ChannelRows;
class HistoryChart;

class RecordDisplay final {
public:
    RecordDisplay(const core::TelemetryStore& store, std::int16_t& selectedChannel,
                  ChannelRows& rows, HistoryChart& chart, QScrollBar* HScroll1, QLabel* Label9,
                  QLabel* Label6, char decimalSeparator);
    Q_DISABLE_COPY_MOVE(RecordDisplay)

    // Selects channel k: position 1, the scroll range of k's group, Label9,
    // the highlighted box, the record display and the chart of k. A group
    // without records keeps the range 1..1 while Label9 shows its count (1/0).
    void Option10_Click(int k);
    // Shows slot p of every table, p being HScroll1's position.
    void HScroll1_Change();

private:
    const core::TelemetryStore& m_store;
    std::int16_t& m_selectedChannel;
    ChannelRows& m_rows;
    HistoryChart& m_chart;
    QScrollBar* m_scroll;
    QLabel* m_label9;
    QLabel* m_label6;
    char m_decimalSeparator;
};

} // namespace vantorel::ui
