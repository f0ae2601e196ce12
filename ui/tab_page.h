// SPDX-License-Identifier: GPL-3.0-or-later
// A page of the window's tab control whose widgets are placed relative to the
// tab control's own top-left corner, tab strip included, as the layout gives
// them. The page itself starts below the tab strip, so every placement is
// shifted by the page's offset, and shifted again whenever the tab control
// moves its page area.
#pragma once

#include <QRect>
#include <QWidget>

#include <utility>
#include <vector>

class QTabWidget;

namespace vantorel::ui {

class TabPage final : public QWidget {
    Q_OBJECT

public:
    TabPage(QTabWidget* tabs, const QString& title);

    // Places the child at (left, top) in twips from the tab control's corner.
    void placeTwips(QWidget* child, int left, int top, int width, int height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeAll();

    QTabWidget* m_tabs;
    std::vector<std::pair<QWidget*, QRect>> m_placed;
};

} // namespace vantorel::ui
