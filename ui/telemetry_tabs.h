// SPDX-License-Identifier: GPL-3.0-or-later
// The window's tab control with its pages "Telemetry" (the channel rows and
// the hidden timestamp label), "Status" (the indicators) and "Hexdump" (the
// reading view's list and line count). Every page places its widgets in twips
// from the tab control's corner, tab strip included.
#pragma once

#include <QTabWidget>

class QLabel;

namespace vantorel::ui {

class ChannelRows;
class ReadingView;

class TelemetryTabs final : public QTabWidget {
    Q_OBJECT

public:
    // clientArea holds channel 31's row, beyond its right edge; the empty hex
    // dump names the sample pass found from programDirectory.
    TelemetryTabs(QWidget* clientArea, const QString& programDirectory);
    Q_DISABLE_COPY_MOVE(TelemetryTabs)
    ~TelemetryTabs() override;

    ChannelRows& channelRows() const { return *m_channelRows; }
    ReadingView& readingView() const { return *m_readingView; }

    // The tab control and what Tab visits on its pages, in reading order: the
    // channel rows frame by frame, row by row (each option button, then its
    // value box), then the hex dump. Widgets never seen take no focus.
    QList<QWidget*> tabStops() const;

private:
    ChannelRows* m_channelRows;
    ReadingView* m_readingView;
};

} // namespace vantorel::ui
