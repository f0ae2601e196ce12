// SPDX-License-Identifier: GPL-3.0-or-later
#include "record_display.h"

#include "channel_rows.h"
#include "core/number_text.h"
#include "history_chart.h"
#include "latin1.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>

namespace vantorel::ui {

namespace {

QString positionText(int position, const core::TelemetryStore& store, core::ChannelGroup group) {
    return QString::number(position) + u'/' + latin1(store.countText(group));
}

} // namespace

RecordDisplay::RecordDisplay(const core::TelemetryStore& store, std::int16_t& selectedChannel,
                             ChannelRows& rows, HistoryChart& chart, const Widgets& widgets,
                             char decimalSeparator)
    : m_store(store)
    , m_selectedChannel(selectedChannel)
    , m_rows(rows)
    , m_chart(chart)
    , m_widgets(widgets)
    , m_decimalSeparator(decimalSeparator) {
}

void RecordDisplay::selectChannel(int channel) {
    m_selectedChannel = static_cast<std::int16_t>(channel);
    const core::ChannelGroup group = core::ChannelCatalogue::groupOf(channel);

    // A change of position shows the record at once; a selection at position 1
    // shows it too, so the record time never keeps the time of another group's record.
    if (m_widgets.scrollBar->value() != 1) {
        m_widgets.scrollBar->setValue(1);
    } else {
        showRecord();
    }
    // The scroll bar would lower its minimum to follow a maximum of 0.
    m_widgets.scrollBar->setMaximum(std::max(1, m_store.count(group)));

    m_widgets.recordCounter->setText(positionText(m_widgets.scrollBar->value(), m_store, group));
    m_rows.highlight(channel);
    m_chart.draw(channel);
}

void RecordDisplay::showRecord() {
    const int position = m_widgets.scrollBar->value();
    const core::ChannelGroup selectedGroup = core::ChannelCatalogue::groupOf(m_selectedChannel);
    m_widgets.recordCounter->setText(positionText(position, m_store, selectedGroup));
    m_chart.setMarker(position);
    // Before the first selection the range reaches 32767, beyond the tables'
    // last slot: such a position keeps the record time and the boxes as they are.
    if (position < 0 || position > core::TelemetryStore::Capacity) {
        return;
    }
    m_widgets.recordTime->setText(latin1(m_store.record(selectedGroup, position).timestamp.view()));
    for (int i = 0; i < core::ChannelCount; ++i) {
        const core::ChannelGroup group = core::ChannelCatalogue::groupOf(i);
        const double value = m_store.record(group, position).values[static_cast<std::size_t>(i)];
        const std::string text =
            core::ChannelCatalogue::format(i) == core::DisplayFormat::TwoDecimals
                ? core::twoDecimalText(value, m_decimalSeparator)
                : core::plainDecimalText(value, m_decimalSeparator);
        m_rows.valueBox(i)->setText(latin1(text));
    }
}

void RecordDisplay::recordsAdded() {
    QScrollBar* scrollBar = m_widgets.scrollBar;
    const bool atLast = scrollBar->value() >= scrollBar->maximum();
    const int last = std::max(1, m_store.count(core::ChannelCatalogue::groupOf(m_selectedChannel)));
    scrollBar->setMaximum(last);
    if (atLast && scrollBar->value() != last) {
        // Shows the record through the scroll bar's own signal.
        scrollBar->setValue(last);
        return;
    }
    showRecord();
}

} // namespace vantorel::ui
