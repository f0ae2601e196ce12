// SPDX-License-Identifier: GPL-3.0-or-later
#include "record_display.h"

#include "channel_rows.h"
#include "history_chart.h"
#include "latin1.h"
#include "session.h"
#include "value_text.h"
#include "widget_helpers.h"
#include "window_style.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>

namespace vantorel::ui {

namespace {

// The channel a finished reading selects.
constexpr int FirstShownChannel = 6;

// PgUp and PgDn move the record scroll bar by this many records; a click in
// its track still moves one.
constexpr int RecordPageStep = 10;

QString positionText(int position, const core::TelemetryStore& store, core::ChannelGroup group) {
    return QString::number(position) + u'/' + latin1(store.countText(group));
}

} // namespace

RecordDisplay::RecordDisplay(Session& session, ChannelRows& rows, HistoryChart& chart,
                             QWidget* clientArea)
    : QObject(clientArea)
    , m_session(session)
    , m_rows(rows)
    , m_chart(chart)
    , m_recordTime(
          newLabel(clientArea, QStringLiteral("recordTimeLabel"), Qt::AlignLeft | Qt::AlignTop))
    , m_counts(newLabel(clientArea, QStringLiteral("countsLabel"), Qt::AlignRight | Qt::AlignTop))
    , m_recordCounter(
          newLabel(clientArea, QStringLiteral("recordCounter"), Qt::AlignRight | Qt::AlignTop))
    , m_scrollBar(new QScrollBar(Qt::Horizontal, clientArea)) {
    setBold(m_recordTime);
    m_scrollBar->setObjectName(QStringLiteral("recordScrollBar"));
    m_scrollBar->setRange(1, 32767);
    m_scrollBar->setValue(1);
    m_scrollBar->setSingleStep(1);
    m_scrollBar->setPageStep(1);
    // Positions passed while the thumb is dragged are not shown.
    m_scrollBar->setTracking(false);
    m_scrollBar->setFocusPolicy(Qt::StrongFocus);
    m_scrollBar->installEventFilter(this);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, &RecordDisplay::showRecord);
    connect(&m_rows, &ChannelRows::channelChosen, this, &RecordDisplay::selectChannel);
    connect(&m_chart, &HistoryChart::recordChosen, m_scrollBar, &QScrollBar::setValue);
}

RecordDisplay::~RecordDisplay() = default;

void RecordDisplay::selectChannel(int channel) {
    m_anySelection = true;
    m_session.setSelectedChannel(channel);
    const core::TelemetryStore& store = m_session.store();
    const core::ChannelGroup group = core::ChannelCatalogue::groupOf(channel);

    // A change of position shows the record at once; a selection at position 1
    // shows it too, so the record time never keeps the time of another group's record.
    if (m_scrollBar->value() != 1) {
        m_scrollBar->setValue(1);
    } else {
        showRecord();
    }
    // The scroll bar would lower its minimum to follow a maximum of 0.
    m_scrollBar->setMaximum(std::max(1, store.count(group)));

    m_recordCounter->setText(positionText(m_scrollBar->value(), store, group));
    m_rows.highlight(channel);
    m_chart.draw(channel);
}

void RecordDisplay::showRecord() {
    const core::TelemetryStore& store = m_session.store();
    const int position = m_scrollBar->value();
    const core::ChannelGroup selectedGroup =
        core::ChannelCatalogue::groupOf(m_session.selectedChannel());
    m_recordCounter->setText(positionText(position, store, selectedGroup));
    m_chart.setMarker(position);
    // Before the first selection the range reaches 32767, beyond the tables'
    // last slot: such a position keeps the record time and the boxes as they are.
    if (position < 0 || position > core::TelemetryStore::Capacity) {
        return;
    }
    m_recordTime->setText(latin1(store.record(selectedGroup, position).timestamp.view()));
    for (int i = 0; i < core::ChannelCount; ++i) {
        const core::ChannelGroup group = core::ChannelCatalogue::groupOf(i);
        const double value = store.record(group, position).values[static_cast<std::size_t>(i)];
        m_rows.valueBox(i)->setText(valueText(i, value, m_session.decimalSeparator()));
    }
}

void RecordDisplay::selectAndSwitchOn(int channel) {
    m_rows.switchOn(channel);
    selectChannel(channel);
}

void RecordDisplay::showFileEnd() {
    selectAndSwitchOn(FirstShownChannel);
    showRecord();
}

void RecordDisplay::startLive() {
    m_counts->setText(latin1(m_session.store().countsText()));
    selectAndSwitchOn(m_anySelection ? m_session.selectedChannel() : FirstShownChannel);
}

void RecordDisplay::storeChanged(const GroupSet& newRecords) {
    m_counts->setText(latin1(m_session.store().countsText()));
    if (!m_session.isLive() || newRecords.none()) {
        return;
    }
    m_chart.recordsAdded(newRecords);
    const bool atLast = m_scrollBar->value() >= m_scrollBar->maximum();
    const int last = std::max(
        1, m_session.store().count(core::ChannelCatalogue::groupOf(m_session.selectedChannel())));
    m_scrollBar->setMaximum(last);
    if (atLast && m_scrollBar->value() != last) {
        // Shows the record through the scroll bar's own signal.
        m_scrollBar->setValue(last);
        return;
    }
    showRecord();
}

bool RecordDisplay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scrollBar && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The scroll bar inverts its keys along with its wheel; the arrows
        // keep their direction here.
        int step = 0;
        switch (key->key()) {
        case Qt::Key_Left:
            step = -1;
            break;
        case Qt::Key_Right:
            step = 1;
            break;
        case Qt::Key_PageUp:
            step = -RecordPageStep;
            break;
        case Qt::Key_PageDown:
            step = RecordPageStep;
            break;
        default:
            break;
        }
        if (step != 0 && key->modifiers() == Qt::NoModifier) {
            m_scrollBar->setValue(m_scrollBar->value() + step);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vantorel::ui
