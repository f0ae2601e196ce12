// SPDX-License-Identifier: GPL-3.0-or-later
// Small steps the windows take when they build their widgets.
#pragma once

#include <QString>
#include <QStringView>
#include <Qt>

class QLabel;
class QWidget;

namespace vantorel::ui {

// A label named for the widget finder, with its text aligned as given (left
// and vertically centred, the toolkit's own default, unless told otherwise).
QLabel* newLabel(QWidget* parent, const QString& name,
                 Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// The name of the i-th widget of a series, as "channelValue(3)".
QString numberedName(QStringView name, int i);

// Moves a top-level window to the middle of the screen's available area.
void centreOnScreen(QWidget* window);

} // namespace vantorel::ui
