// SPDX-License-Identifier: GPL-3.0-or-later
// Channel selection and record display.
//
// The selected channel decides which group's table the record scroll bar runs
// over, whose record time the record time label shows and which value box is
// highlighted. The scroll bar's position p is a slot number applied to all
// three tables at once: the 32 boxes show slot p of their own group's table,
// whether or not that group has p records (a slot above the count shows what
// an earlier reading left there, or zeros). The record counter shows p and the
// selected group's count, as 12/57.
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
    // The window's widgets the display drives, named at the call so that the
    // two labels cannot change places unnoticed.
    struct Widgets {
        QScrollBar* scrollBar = nullptr;
        QLabel* recordCounter = nullptr;
        QLabel* recordTime = nullptr;
    };

    RecordDisplay(const core::TelemetryStore& store, std::int16_t& selectedChannel,
                  ChannelRows& rows, HistoryChart& chart, const Widgets& widgets,
                  char decimalSeparator);
    Q_DISABLE_COPY_MOVE(RecordDisplay)

    // Selects the channel: position 1, the scroll range of its group, the
    // record counter, the highlighted box, the record display and the chart of
    // the channel. A group without records keeps the range 1..1 while the
    // counter shows its count (1/0).
    void selectChannel(int channel);
    // Shows slot p of every table, p being the scroll bar's position.
    void showRecord();
    // After records have come in: the scroll range takes in the selected
    // group's new records. A user at the last record is taken to the newest
    // one; anywhere else the position stays, and the display shows what its
    // slot now holds.
    void recordsAdded();

private:
    const core::TelemetryStore& m_store;
    std::int16_t& m_selectedChannel;
    ChannelRows& m_rows;
    HistoryChart& m_chart;
    Widgets m_widgets;
    char m_decimalSeparator;
};

} // namespace vantorel::ui
