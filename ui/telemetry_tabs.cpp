// SPDX-License-Identifier: GPL-3.0-or-later
#include "telemetry_tabs.h"

#include "channel_rows.h"
#include "reading_view.h"
#include "status_page.h"
#include "tab_page.h"
#include "widget_helpers.h"
#include "window_style.h"

#include <QLabel>

namespace vantorel::ui {

TelemetryTabs::TelemetryTabs(QWidget* clientArea, const QString& programDirectory)
    : QTabWidget(clientArea) {
    setObjectName(QStringLiteral("tabs"));

    auto* telemetry = new TabPage(this, QStringLiteral("Telemetry"));
    m_channelRows = new ChannelRows(telemetry, clientArea);
    // Below the tab control's lower edge, so never seen; it still shows the
    // current timestamp, as the original form's label did.
    QLabel* timestamp =
        newLabel(telemetry, QStringLiteral("timestampLabel"), Qt::AlignLeft | Qt::AlignTop);
    setBold(timestamp);
    telemetry->placeTwips(timestamp, 5280, 5640, 3375, 255, {.top = Room::Share::All});

    buildStatusPage(new TabPage(this, QStringLiteral("Status")));
    m_readingView = new ReadingView(this, timestamp, programDirectory);
    setCurrentIndex(0);
}

TelemetryTabs::~TelemetryTabs() = default;

} // namespace vantorel::ui
