// SPDX-License-Identifier: GPL-3.0-or-later
// Places and sizes of the window's widgets are kept in twips, the unit the
// layout was designed in: 1/1440 inch, 15 twips to a pixel at 96 dots per inch.
// These helpers turn them into pixels where the widgets are placed.
#pragma once

#include <QRect>
#include <QWidget>

namespace vantorel::ui {

inline constexpr int TwipsPerPixel = 15;

constexpr int twips(int value) {
    return value / TwipsPerPixel;
}

constexpr QRect twipsRect(int left, int top, int width, int height) {
    return {twips(left), twips(top), twips(width), twips(height)};
}

constexpr QRect twipsRect(const QRect& rect) {
    return twipsRect(rect.x(), rect.y(), rect.width(), rect.height());
}

constexpr QSize twipsSize(const QSize& size) {
    return {twips(size.width()), twips(size.height())};
}

// Places the widget inside its parent at (left, top) with the size width x height, all in twips.
inline void placeTwips(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(twipsRect(left, top, width, height));
}

} // namespace vantorel::ui
