// SPDX-License-Identifier: GPL-3.0-or-later
// The window's part of a reading: the reader's listener, and the page
// "Hexdump" that lists every data frame, with its line count.
//
// A reading runs on the window's thread and, reading files, hands control to
// the event loop between frames so the user can work while it runs. What the
// reader reports is kept as pending until the next event pass and then shown
// all at once: the new hex-dump lines, the line count, the current timestamp
// (into the Telemetry page's hidden timestamp label), and storeChanged() for
// the views that show records. Whatever runs in a pass thus sees the texts
// exactly as they stand after the last frame, and a reading of a million
// frames does not pay for a million label updates.
//
// A live reception shows what it received the same way, once per turn of its
// own (showPending); it never asks this view to run the event loop. The list
// then follows its newest line while the user is at its end; its line count
// reads "Lines: 244".
#pragma once

#include "core/channel_catalogue.h"
#include "core/reader_listener.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <bitset>
#include <optional>
#include <string>

class QLabel;
class QTabWidget;

namespace vantorel::ui {

class HexDumpModel;
class HexDumpView;

// The groups that took new records, by ChannelGroup.
using GroupSet = std::bitset<core::GroupCount>;

class ReadingView final : public QObject, public core::ReaderListener {
    Q_OBJECT

public:
    // Adds the page "Hexdump" to tabs; timestampLabel is where the current
    // timestamp goes. The empty list shows emptyStartHint(programDirectory).
    ReadingView(QTabWidget* tabs, QLabel* timestampLabel, const QString& programDirectory);
    Q_DISABLE_COPY_MOVE(ReadingView)
    ~ReadingView() override;

    // The hint the empty hex-dump list shows; it names the sample pass when
    // it is installed beside the program.
    static QString emptyStartHint(const QString& programDirectory);

    const HexDumpModel& hexDump() const { return *m_hexDump; }
    HexDumpView* hexDumpView() const { return m_hexDumpView; }

    // Shows what the reader reported since the last time.
    void showPending();
    // Ends a reading of files after the frame in hand (the window closes).
    void requestStop() { m_stopRequested = true; }
    // While records come in live, the list follows its newest line as long as
    // the user is at its end.
    void setFollowsNewLines(bool follows) { m_followsNewLines = follows; }

    // ReaderListener
    void showTimestamp(std::string_view timestamp) override;
    void addHexDumpLine(std::string_view line) override;
    void recordStored(core::ChannelGroup group, int slot) override;
    void yieldToEvents() override;
    void fileFinished() override;
    bool stopRequested() const override { return m_stopRequested; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Shown with the pending texts: the store has new records or counts; the
    // groups that took records since the last time.
    void storeChanged(const vantorel::ui::GroupSet& newRecords);
    // A file has been read to its end (or could not be opened), and the
    // reading goes on.
    void fileRead();

private:
    void eventPass();

    HexDumpModel* m_hexDump;
    HexDumpView* m_hexDumpView;
    QLabel* m_lineCountLabel;
    QLabel* m_timestampLabel;

    bool m_stopRequested = false;
    bool m_followsNewLines = false;
    // Lines came while the list was out of sight and the user at its end.
    bool m_endWhenShown = false;
    QElapsedTimer m_sinceEventPass;
    int m_framesSinceClock = 0;
    std::optional<std::string> m_pendingTimestamp;
    bool m_pendingLines = false;
    // The decoder's counts text is always the store's own; the views take it
    // from the store at the next pass instead of a copy per frame.
    bool m_countsPending = false;
    GroupSet m_groupsWithNewRecords;
};

} // namespace vantorel::ui
