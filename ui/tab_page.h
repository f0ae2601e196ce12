// SPDX-License-Identifier: GPL-3.0-or-later
// A page of the window's tab control whose widgets are placed relative to the
// tab control's own top-left corner, tab strip included, as the layout gives
// them. The page itself starts below the tab strip, so every placement is
// shifted by the page's offset, and shifted again whenever the tab control
// moves its page area. A tab control larger than the form's hands its extra
// room to the widgets by their rules.
#pragma once

#include "room_layout.h"

#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

class QTabWidget;

namespace vantorel::ui {

// The tab control's size in the form, in twips.
inline constexpr QSize TabControlTwips{8895, 4935};

class TabPage final : public QWidget {
    Q_OBJECT

public:
    TabPage(QTabWidget* tabs, const QString& title);

    // Places the child at (left, top) in twips from the tab control's corner;
    // room says how it follows a larger tab control.
    void placeTwips(QWidget* child, int left, int top, int width, int height, Room room = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Placed {
        QWidget* child;
        QRect place;
        Room room;
    };
    void placeAll();

    QTabWidget* m_tabs;
    std::vector<Placed> m_placed;
};

} // namespace vantorel::ui
