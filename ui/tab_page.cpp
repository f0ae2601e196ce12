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
    // The tab control moves the stack that holds its pages, not the pages.
    parentWidget()->installEventFilter(this);
}

void TabPage::placeTwips(QWidget* child, int left, int top, int width, int height) {
    m_placed.emplace_back(child, twipsRect(left, top, width, height));
    placeAll();
}

bool TabPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Move) {
        placeAll();
    }
    return QWidget::eventFilter(watched, event);
}

void TabPage::placeAll() {
    const QPoint offset = mapTo(m_tabs, QPoint(0, 0));
    for (const auto& [child, rect] : m_placed) {
        child->setGeometry(rect.translated(-offset));
    }
}

} // namespace vantorel::ui
