// SPDX-License-Identifier: GPL-3.0-or-later
// The 32 channel rows: for every channel an option button with the channel's
// caption that selects it, a value box and a unit label.
//
// Each group has its frame on the page "Telemetry" (EPS 0..20, Radio 21..29,
// State 30), each channel its place in it as the channel catalogue declares;
// channel 31's row lies on the window beyond the right edge of its client
// area, where it keeps its state but is never seen. The toolkit keeps option
// buttons exclusive only within their frame; highlight() makes the choice
// exclusive over all 32. Each frame has a small label at its upper right for
// the time of the group's record shown.
#pragma once

#include "core/channel_catalogue.h"
#include "core/channel_limits.h"

#include <QObject>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace vantorel::ui {

class TabPage;

class ChannelRows final : public QObject {
    Q_OBJECT

public:
    // Builds the three frames with their rows on the page and channel 31's row on
    // the client area.
    ChannelRows(TabPage* telemetryPage, QWidget* clientArea);
    Q_DISABLE_COPY_MOVE(ChannelRows)

    QRadioButton* selector(int channel) const { return m_selectors[index(channel)]; }
    QLineEdit* valueBox(int channel) const { return m_valueBoxes[index(channel)]; }
    QLabel* unitLabel(int channel) const { return m_unitLabels[index(channel)]; }

    // Every box white but the channel's, which turns pale yellow; every option
    // button but the channel's switched off. Emits nothing.
    void highlight(int channel);
    // Writes the channel's value box. A box whose value is no record of the
    // reading in hand shows the text in grey, with absence as its tooltip;
    // an empty absence makes it a box like any other. Otherwise a value
    // outside its limits shows in dark yellow or red, named in the tooltip
    // ("Batt Voltage below red_low 6.9"): the colour is the text's, so it
    // never mixes with the selected box's pale yellow background.
    void showValue(int channel, const QString& text, const QString& absence = {},
                   const core::LimitCrossing& crossing = {});
    // The small time at the upper right of a group's frame; none is shown for
    // an empty text.
    void showGroupTime(core::ChannelGroup group, const QString& text);
    QLabel* groupTimeLabel(core::ChannelGroup group) const {
        return m_groupTimes[static_cast<std::size_t>(group)];
    }
    // Switches the channel's option button on without emitting channelChosen.
    void switchOn(int channel);

signals:
    // The user switched the channel's option button on.
    void channelChosen(int channel);

private:
    static std::size_t index(int channel) { return static_cast<std::size_t>(channel); }
    void buildRow(int channel, QWidget* parent, int x, int top);

    std::array<QRadioButton*, core::ChannelCount> m_selectors{};
    std::array<QLineEdit*, core::ChannelCount> m_valueBoxes{};
    std::array<QLabel*, core::ChannelCount> m_unitLabels{};
    std::array<QLabel*, core::GroupCount> m_groupTimes{};
};

} // namespace vantorel::ui
