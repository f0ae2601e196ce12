// SPDX-License-Identifier: GPL-3.0-or-later
#include "widget_helpers.h"

#include <QLabel>
#include <QScreen>
#include <QWidget>

namespace vantorel::ui {

QLabel* newLabel(QWidget* parent, const QString& name, Qt::Alignment alignment) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(alignment);
    return label;
}

// For example, "channelValue" and 3 give "channelValue(3)".
QString numberedName(QStringView name, int i) {
    return name + u'(' + QString::number(i) + u')';
}

// rect() starts at (0, 0), so its centre is half the window's size, and the window's centre lands
// on the available area's centre. A window with no screen stays where it is.
void centreOnScreen(QWidget* window) {
    if (const QScreen* screen = window->screen()) {
        window->move(screen->availableGeometry().center() - window->rect().center());
    }
}

} // namespace vantorel::ui
