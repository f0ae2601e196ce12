// SPDX-License-Identifier: GPL-3.0-or-later
#include "reading_view.h"

#include "hex_dump_model.h"
#include "hex_dump_view.h"
#include "latin1.h"
#include "tab_page.h"
#include "widget_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>

namespace vantorel::ui {

namespace {

// A reading hands control to the event loop at most this often: often enough
// to keep the window responsive, rarely enough to read at the core's speed.
constexpr qint64 EventPassIntervalMs = 15;
// Reading the clock costs about as much as decoding a small frame; looking at
// it every 16 frames keeps the passes within a fraction of a millisecond of
// the interval.
constexpr int FramesPerClockLook = 16;

// Where the package installs the sample pass, from the program's directory.
constexpr auto SamplePassFromProgram = u"../share/doc/vantorel/examples/vantorel-pass.kss";

} // namespace

ReadingView::ReadingView(QTabWidget* tabs, QLabel* timestampLabel, const QString& programDirectory)
    : QObject(tabs)
    , m_hexDump(new HexDumpModel(this))
    , m_timestampLabel(timestampLabel) {
    auto* page = new TabPage(tabs, QStringLiteral("Hexdump"));
    m_hexDumpView = new HexDumpView(page);
    m_hexDumpView->setObjectName(QStringLiteral("hexDumpView"));
    m_hexDumpView->setModel(m_hexDump);
    m_hexDumpView->setPlaceholderText(emptyStartHint(programDirectory));
    page->placeTwips(m_hexDumpView, 120, 600, 8655, 3000,
                     {.width = Room::Share::All, .height = Room::Share::All});
    // "Lines: 244", its end where the form had the bare count, with room to
    // the left for millions of lines.
    m_lineCountLabel =
        newLabel(page, QStringLiteral("lineCountLabel"), Qt::AlignRight | Qt::AlignTop);
    page->placeTwips(m_lineCountLabel, 5655, 3720, 3000, 255,
                     {.left = Room::Share::All, .top = Room::Share::All});
    m_sinceEventPass.start();
    m_hexDumpView->installEventFilter(this);
}

bool ReadingView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_hexDumpView && event->type() == QEvent::Show && m_endWhenShown) {
        m_endWhenShown = false;
        m_hexDumpView->scrollToBottom();
    }
    return QObject::eventFilter(watched, event);
}

ReadingView::~ReadingView() = default;

QString ReadingView::emptyStartHint(const QString& programDirectory) {
    QString hint = QStringLiteral("No log read yet.\n\nOpen one or more KISS logs with "
                                  "File \u2192 Open KISS File (Ctrl+O), or drop .kss files "
                                  "onto the window.");
    const QString sample =
        QDir::cleanPath(QDir(programDirectory).filePath(QString::fromUtf16(SamplePassFromProgram)));
    if (QFileInfo::exists(sample)) {
        hint += QStringLiteral("\n\nA sample pass to try: ") + sample;
    }
    return hint;
}

void ReadingView::showTimestamp(std::string_view timestamp) {
    m_pendingTimestamp = std::string(timestamp);
}

void ReadingView::addHexDumpLine(std::string_view line) {
    m_hexDump->append(line);
    m_pendingLines = true;
    // Every data frame shows the counts, also one that stores nothing: after a
    // new selection's reset the label must not keep the previous selection's.
    m_countsPending = true;
}

void ReadingView::recordStored(core::ChannelGroup group, int /*slot*/) {
    m_countsPending = true;
    m_groupsWithNewRecords.set(static_cast<std::size_t>(group));
}

void ReadingView::yieldToEvents() {
    if (++m_framesSinceClock < FramesPerClockLook) {
        return;
    }
    m_framesSinceClock = 0;
    if (m_sinceEventPass.elapsed() >= EventPassIntervalMs) {
        eventPass();
    }
}

void ReadingView::eventPass() {
    showPending();
    QCoreApplication::processEvents();
    m_sinceEventPass.restart();
}

void ReadingView::fileFinished() {
    showPending();
    if (!m_stopRequested) {
        emit fileRead();
    }
}

void ReadingView::showPending() {
    if (m_pendingLines) {
        const QScrollBar* bar = m_hexDumpView->verticalScrollBar();
        // Live, a user at the end keeps seeing the newest line; one who
        // scrolled away stays where they are. A list out of sight is laid out
        // only when it shows again, which the hex dump's page does at its end.
        const bool follow = m_followsNewLines && bar->value() >= bar->maximum();
        m_hexDump->announceNewLines();
        if (m_hexDumpView->isVisible()) {
            m_hexDumpView->layoutNow();
            if (follow) {
                m_hexDumpView->scrollToBottom();
            }
        } else {
            m_endWhenShown = m_endWhenShown || follow;
        }
        m_lineCountLabel->setText(u"Lines: " + QString::number(m_hexDump->lineCount()));
        m_pendingLines = false;
    }
    if (m_pendingTimestamp) {
        m_timestampLabel->setText(shownLatin1(*m_pendingTimestamp));
        m_pendingTimestamp.reset();
    }
    if (m_countsPending) {
        m_countsPending = false;
        const GroupSet groups = m_groupsWithNewRecords;
        m_groupsWithNewRecords.reset();
        emit storeChanged(groups);
    }
}

} // namespace vantorel::ui
