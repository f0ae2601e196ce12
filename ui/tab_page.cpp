// SPDX-License-Identifier: GPL-3.0-or-later
#include "tab_page.h"

#include "twips.h"

#include <QEvent>
#include <QTabWidget>

namespace vantorel::ui {

TabPage::TabPage(QTabWidget* tabs, const QString& title)
    : QWidget(tabs)
    , m_tabs(tabs) {
    tabs->addTab(this, title);
    // The tab control moves and sizes the stack that holds its pages, not the
    // pages.
    parentWidget()->installEventFilter(this);
}

void TabPage::placeTwips(QWidget* child, int left, int top, int width, int height, Room room) {
    // The rectangle is kept in twips-derived pixels with its room rule, so later moves of the page
    // area can place it again; each call replaces every child placed so far, not only the new one.
    m_placed.push_back({child, twipsRect(left, top, width, height), room});
    placeAll();
}

bool TabPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        placeAll();
    }
    return QWidget::eventFilter(watched, event);
}

void TabPage::placeAll() {
    // This is the page's position inside the tab control; subtracting it turns tab-control
    // coordinates into page coordinates. For example, a page 20 px below the control's top puts a
    // child given y = 30 at y = 10.
    const QPoint offset = mapTo(m_tabs, QPoint(0, 0));
    // The extra room is clamped at zero, so a tab control smaller than the form's size never
    // shrinks or moves the children.
    const QSize extra = (m_tabs->size() - twipsSize(TabControlTwips)).expandedTo(QSize(0, 0));
    for (const auto& [child, place, room] : m_placed) {
        child->setGeometry(room.applied(place, extra).translated(-offset));
    }
}

} // namespace vantorel::ui
