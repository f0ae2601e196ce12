// SPDX-License-Identifier: GPL-3.0-or-later
#include "record_display.h"

#include "channel_rows.h"
#include "core/utc_time.h"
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
#include <QSignalBlocker>

#include <algorithm>
#include <chrono>

namespace vantorel::ui {

namespace {

// The channel a finished reading selects.
constexpr int FirstShownChannel = 6;

// PgUp and PgDn move the record scroll bar by this many records; a click in
// its track still moves one.
constexpr int RecordPageStep = 10;

// What shows for a record that a live session does not have.
constexpr auto NoRecord = u"\u2014";

QString positionText(int position, const core::TelemetryStore& store, core::ChannelGroup group) {
    return QString::number(position) + u'/' + latin1(store.countText(group));
}

QString groupText(core::ChannelGroup group) {
    return latin1(core::ChannelCatalogue::groupName(group));
}

// "10:20:02 UTC, 4 s ago"; a timestamp that is no station time as it came.
QString recordTimeText(std::string_view timestamp) {
    if (timestamp.empty()) {
        return QString::fromUtf16(NoRecord);
    }
    if (const auto time = core::parseUtcTimestamp(timestamp)) {
        return QString::fromStdString(
            core::utcTimeAndAgeText(*time, std::chrono::system_clock::now()));
    }
    return shownLatin1(timestamp);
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
    m_ageTimer.setInterval(std::chrono::seconds(1));
    connect(&m_ageTimer, &QTimer::timeout, this, &RecordDisplay::showGroupTimes);
}

RecordDisplay::~RecordDisplay() = default;

void RecordDisplay::selectChannel(int channel) {
    select(channel, Start::AtTheRecordInView);
}

void RecordDisplay::select(int channel, Start start) {
    m_anySelection = true;
    const core::ChannelGroup group = core::ChannelCatalogue::groupOf(channel);
    const int count = m_session.store().count(group);
    const int position = m_scrollBar->value();
    int target = 1;
    if (start == Start::AtTheRecordInView && isFollowing()) {
        target = std::max(1, count);
    } else if (start == Start::AtTheRecordInView && position >= 1 && position <= count) {
        target = position;
    }
    m_session.setSelectedChannel(channel);
    {
        // The range and the position change together, so the record shows
        // once, for the new channel.
        const QSignalBlocker blocker(m_scrollBar);
        // The scroll bar would lower its minimum to follow a maximum of 0.
        m_scrollBar->setMaximum(std::max(1, count));
        m_scrollBar->setValue(target);
    }
    m_rows.highlight(channel);
    m_chart.draw(channel);
    showRecord();
}

bool RecordDisplay::isFollowing() const {
    return m_session.isLive() && m_scrollBar->value() >= m_scrollBar->maximum();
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
    const bool live = m_session.isLive();
    const bool following = isFollowing();
    for (int g = 0; g < core::GroupCount; ++g) {
        const int count = store.count(static_cast<core::ChannelGroup>(g));
        // A live session shows none of an earlier reading's records.
        m_shownRecords[static_cast<std::size_t>(g)] =
            live && count == 0 ? 0 : (following ? count : position);
    }
    const auto shown = [&](core::ChannelGroup group) {
        return m_shownRecords[static_cast<std::size_t>(group)];
    };
    m_recordTime->setText(
        shown(selectedGroup) == 0
            ? QString()
            : shownLatin1(store.record(selectedGroup, shown(selectedGroup)).timestamp.view()));
    for (int i = 0; i < core::ChannelCount; ++i) {
        const core::ChannelGroup group = core::ChannelCatalogue::groupOf(i);
        const int record = shown(group);
        if (record == 0) {
            m_rows.showValue(i, QString::fromUtf16(NoRecord));
            continue;
        }
        const double value = store.record(group, record).values[static_cast<std::size_t>(i)];
        const QString absence = record > store.count(group)
                                    ? u"no " + groupText(group) + u" record " +
                                          QString::number(record) + u" in this reading"
                                    : QString();
        m_rows.showValue(i, valueText(i, value, m_session.decimalSeparator()), absence,
                         m_session.limits().crossing(i, value));
    }
    showGroupTimes();
}

// The time and age of each group's record shown, in a live session only: a
// file's records are as old as the file.
void RecordDisplay::showGroupTimes() {
    const bool live = m_session.isLive();
    if (live != m_ageTimer.isActive()) {
        live ? m_ageTimer.start() : m_ageTimer.stop();
    }
    const core::TelemetryStore& store = m_session.store();
    for (int g = 0; g < core::GroupCount; ++g) {
        const auto group = static_cast<core::ChannelGroup>(g);
        const int record = m_shownRecords[static_cast<std::size_t>(g)];
        QString text;
        if (live) {
            text = record == 0 || record > store.count(group)
                       ? QString::fromUtf16(NoRecord)
                       : recordTimeText(store.record(group, record).timestamp.view());
        }
        m_rows.showGroupTime(group, text);
    }
}

void RecordDisplay::showFileEnd() {
    m_rows.switchOn(FirstShownChannel);
    select(FirstShownChannel, Start::AtRecord1);
}

void RecordDisplay::startLive() {
    m_counts->setText(latin1(m_session.store().countsText()));
    const int channel = m_anySelection ? m_session.selectedChannel() : FirstShownChannel;
    m_rows.switchOn(channel);
    select(channel, Start::AtRecord1);
}

void RecordDisplay::storeChanged(const GroupSet& newRecords) {
    m_counts->setText(latin1(m_session.store().countsText()));
    if (!m_session.isLive() || newRecords.none()) {
        return;
    }
    m_chart.recordsAdded(newRecords);
    // A user at the last record is taken to the newest one; anywhere else the
    // position stays, and the display shows what its record now holds.
    const bool following = isFollowing();
    const int last = std::max(
        1, m_session.store().count(core::ChannelCatalogue::groupOf(m_session.selectedChannel())));
    {
        const QSignalBlocker blocker(m_scrollBar);
        m_scrollBar->setMaximum(last);
        if (following) {
            m_scrollBar->setValue(last);
        }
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
