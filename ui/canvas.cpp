// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas.h"

namespace vantorel::ui {

Canvas::Canvas(QWidget* parent)
    : QWidget(parent) {
}

void Canvas::fit(QSize size) {
    setGeometry(QRect(QPoint(0, 0), size));
    // Only a change of size makes a new image, filled white; fitting again at the same size keeps
    // what was drawn.
    if (m_image.size() != size) {
        m_image = QImage(size, QImage::Format_RGB32);
        m_image.fill(Qt::white);
    }
}

} // namespace vantorel::ui
