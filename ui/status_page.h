// SPDX-License-Identifier: GPL-3.0-or-later
// The page "Status": 31 indicators, each a small outlined mark with its text to
// the right, in two columns. Nothing ever fills a mark; the page shows the
// texts and the empty marks. Below the page's lower edge, and so never seen,
// lie a button "save" without an action and an empty grey label.
#pragma once

namespace vantorel::ui {

class TabPage;

// Builds the indicators, the button and the label on the page, which owns them.
void buildStatusPage(TabPage* page);

} // namespace vantorel::ui
