// SPDX-License-Identifier: GPL-3.0-or-later
#include "telemetry_tabs.h"

#include "channel_rows.h"
#include "hex_dump_view.h"
#include "reading_view.h"
#include "status_page.h"
#include "tab_page.h"
#include "widget_helpers.h"
#include "window_style.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <utility>
#include <vector>

namespace vantorel::ui {

TelemetryTabs::TelemetryTabs(QWidget* clientArea, const QString& programDirectory)
    : QTabWidget(clientArea) {
    setObjectName(QStringLiteral("tabs"));

    auto* telemetry = new TabPage(this, QStringLiteral("Telemetry"));
    // The rows also get clientArea, because one row is placed there rather than on the page.
    m_channelRows = new ChannelRows(telemetry, clientArea);
    // Below the tab control's lower edge, so never seen; it still shows the
    // current timestamp, as the original form's label did.
    QLabel* timestamp =
        newLabel(telemetry, QStringLiteral("timestampLabel"), Qt::AlignLeft | Qt::AlignTop);
    setBold(timestamp);
    telemetry->placeTwips(timestamp, 5280, 5640, 3375, 255, {.top = Room::Share::All});

    // Pages are added in construction order, so Telemetry is tab 0 and Status is tab 1.
    buildStatusPage(new TabPage(this, QStringLiteral("Status")));
    m_readingView = new ReadingView(this, timestamp, programDirectory);
    // This makes sure Telemetry is shown, whatever page was added last.
    setCurrentIndex(0);
}

TelemetryTabs::~TelemetryTabs() = default;

QList<QWidget*> TelemetryTabs::tabStops() const {
    const ChannelRows& rows = *m_channelRows;
    // The last channel's row is left out of the sort, and further down it is kept from taking
    // focus.
    constexpr int Hidden = core::ChannelCount - 1;
    std::vector<std::pair<QPoint, int>> places;
    for (int i = 0; i < Hidden; ++i) {
        // Each selector's corner is mapped to the tab control, so rows in different frames compare
        // in one coordinate system.
        places.emplace_back(rows.selector(i)->mapTo(this, QPoint(0, 0)), i);
    }
    // Rows are ordered by y first and then by x. For example, a selector at (100, 40) comes before
    // one at (10, 60).
    std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) {
        return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    // The tab control itself is the first stop; a const_cast is needed because the list holds
    // non-const pointers.
    QList<QWidget*> stops{const_cast<TelemetryTabs*>(this)};
    for (const auto& [place, i] : places) {
        stops.append(rows.selector(i));
        stops.append(rows.valueBox(i));
    }
    stops.append(m_readingView->hexDumpView());
    // This const method also changes focus policies, so hidden widgets lose focus each time the
    // tab order is built.
    rows.selector(Hidden)->setFocusPolicy(Qt::NoFocus);
    rows.valueBox(Hidden)->setFocusPolicy(Qt::NoFocus);
    // findChild searches all descendants, which reaches the status page's button; if no button
    // with that name exists, the step is skipped.
    if (auto* saveButton = findChild<QWidget*>(QStringLiteral("statusSaveButton"))) {
        saveButton->setFocusPolicy(Qt::NoFocus);
    }
    return stops;
}

} // namespace vantorel::ui
