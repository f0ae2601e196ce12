// SPDX-License-Identifier: GPL-3.0-or-later
// Channel selection and record display: the record time, the counts, the
// record counter and the record scroll bar, and the 32 value boxes they fill.
//
// The selected channel decides which group's table the record scroll bar runs
// over, whose record time the record time label shows and which value box is
// highlighted. The scroll bar's position p is a record number applied to all
// three tables at once: the 32 boxes show record p of their own group's table,
// whether or not that group has p records. A box whose record lies beyond its
// group's count of this reading keeps the text of what its slot holds (what
// an earlier reading left there, or zeros), in grey, with the tooltip "no
// Radio record 67 in this reading". The record counter shows p and the
// selected group's count, as 12/57; the counts label the decoder's counts.
//
// In a live session, while the scroll bar is at the last record, each group
// follows its own newest record instead, and the three small times in the
// group frames say when it was recorded and how long ago ("10:20:02 UTC, 4 s
// ago"). A group without a record in this session shows "—". Stepping back
// shows record p of each table again, and End returns to following.
#pragma once

#include "reading_view.h"

#include <QObject>
#include <QTimer>

#include <array>

class QLabel;
class QScrollBar;

namespace vantorel::ui {

class ChannelRows;
class HistoryChart;
class Session;

class RecordDisplay final : public QObject {
    Q_OBJECT

public:
    // Makes its labels and scroll bar on clientArea; the window places them.
    RecordDisplay(Session& session, ChannelRows& rows, HistoryChart& chart, QWidget* clientArea);
    Q_DISABLE_COPY_MOVE(RecordDisplay)
    ~RecordDisplay() override;

    QLabel* recordTimeLabel() const { return m_recordTime; }
    QLabel* countsLabel() const { return m_counts; }
    QLabel* recordCounter() const { return m_recordCounter; }
    QScrollBar* scrollBar() const { return m_scrollBar; }

    // Selects the channel: the scroll range of its group, the record counter,
    // the highlighted box, the record display and the chart of the channel.
    // The record the user was on stays when the channel's group has it (and
    // a live display following the newest records goes on following);
    // otherwise the display starts at record 1. A group without records keeps
    // the range 1..1 while the counter shows its count (1/0).
    void selectChannel(int channel);
    // Shows slot p of every table, p being the scroll bar's position.
    void showRecord();
    // The end of a file: channel 6 switched on and selected, at record 1.
    void showFileEnd();
    // A live reception has started with an empty store: the channel in view
    // (the first reading's channel if none was chosen yet), at its first
    // record.
    void startLive();
    // The reader has reported new counts, and records of the groups given.
    // Live, the scroll range takes in the selected group's new records: a user
    // at the last record is taken to the newest one; anywhere else the
    // position stays, and the display shows what its slot now holds.
    void storeChanged(const GroupSet& newRecords);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Start { AtTheRecordInView, AtRecord1 };
    void select(int channel, Start start);
    bool isFollowing() const;
    void showGroupTimes();

    Session& m_session;
    ChannelRows& m_rows;
    HistoryChart& m_chart;
    QLabel* m_recordTime;
    QLabel* m_counts;
    QLabel* m_recordCounter;
    QScrollBar* m_scrollBar;
    // The record of each group the boxes show, 0 for none.
    std::array<int, core::GroupCount> m_shownRecords{};
    // The ages of the group times move on while nothing new comes.
    QTimer m_ageTimer;
    bool m_anySelection = false;
};

} // namespace vantorel::ui
