// SPDX-License-Identifier: GPL-3.0-or-later
#include "column_bars.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantorel::ui {

namespace {

// Bars per pixel column from which the columns are filled instead.
constexpr double BarsPerColumnLimit = 2.0;

} // namespace

ColumnBars::ColumnBars(QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPBars(keyAxis, valueAxis) {
}

void ColumnBars::draw(QCPPainter* painter) {
    QCPAxis* const keyAxis = mKeyAxis.data();
    QCPAxis* const valueAxis = mValueAxis.data();
    if (keyAxis == nullptr || valueAxis == nullptr) {
        return;
    }
    QCPBarsDataContainer::const_iterator begin;
    QCPBarsDataContainer::const_iterator end;
    getVisibleDataBounds(begin, end);
    // The number of bars in the visible key range; below two per pixel column of the axis rect,
    // QCPBars draws them itself.
    const auto bars = static_cast<double>(end - begin);
    const int left = keyAxis->axisRect()->left();
    const int width = keyAxis->axisRect()->width();
    // Outlines, antialiasing, stacking and selections are QCPBars' own work.
    if (bars < BarsPerColumnLimit * width || width <= 0 || pen().style() != Qt::NoPen ||
        antialiased() || antialiasedFill() || barBelow() != nullptr || selected() ||
        keyAxis->orientation() != Qt::Horizontal) {
        QCPBars::draw(painter);
        return;
    }

    // One span of value pixels per key pixel column, widened by every bar whose
    // rectangle covers that column.
    const double base = valueAxis->coordToPixel(baseValue());
    // Each column's span starts at the base line's pixel, so the filled rectangle always reaches
    // down, or up, to the base.
    std::vector<double> top(static_cast<std::size_t>(width), base);
    std::vector<double> bottom(static_cast<std::size_t>(width), base);
    std::vector<bool> used(static_cast<std::size_t>(width), false);
    for (auto it = begin; it != end; ++it) {
        const QRectF rect = getBarRect(it->key, it->value).normalized();
        // Columns count from the axis rect's left edge. A bar from x 100.3 to 100.7 with left at
        // 50 gives first 50 and last ceil(100.7) - 1 - 50 = 50.
        const int first = std::max(0, static_cast<int>(std::floor(rect.left())) - left);
        const int last = std::min(width - 1, static_cast<int>(std::ceil(rect.right())) - 1 - left);
        // max(first, last) gives a bar narrower than a pixel at least its first column, and the
        // width check stops a first that lies past the rect.
        for (int column = first; column <= std::max(first, last) && column < width; ++column) {
            const auto c = static_cast<std::size_t>(column);
            top[c] = std::min(top[c], rect.top());
            bottom[c] = std::max(bottom[c], rect.bottom());
            used[c] = true;
        }
    }

    QVector<QRectF> rects;
    rects.reserve(width);
    for (int column = 0; column < width; ++column) {
        const auto c = static_cast<std::size_t>(column);
        if (used[c]) {
            // One rectangle per column that holds any bar, one pixel wide, from the highest bar
            // top to the lowest bar bottom.
            rects.append(QRectF(left + column, top[c], 1.0, bottom[c] - top[c]));
        }
    }
    // With antialiasing off, the one-pixel rectangles stay on whole pixels and do not blur into
    // their neighbours.
    painter->setAntialiasing(false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush());
    painter->drawRects(rects);
}

} // namespace vantorel::ui
