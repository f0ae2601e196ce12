// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's bars. Up to two bars per pixel column they are drawn one by one,
// as QCPBars draws them. Beyond that (a table of 10,000 records in a chart
// some 550 pixels wide) a bar is a small fraction of a pixel, and drawn one by
// one it shows only where it happens to cover a pixel's centre: the chart gets
// gaps and can lose a single high value. So every pixel column is filled once
// instead, from the lowest to the highest bar end that falls into it, which
// shows every bar and costs a few hundred rectangles instead of thousands of
// polygons.
#pragma once

#include "custom_plot.h"

namespace vantorel::ui {

class ColumnBars final : public QCPBars {
public:
    ColumnBars(QCPAxis* keyAxis, QCPAxis* valueAxis);

protected:
    void draw(QCPPainter* painter) override;
};

} // namespace vantorel::ui
