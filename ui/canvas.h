// SPDX-License-Identifier: GPL-3.0-or-later
// A hidden drawing canvas with a persistent image, which keeps what is drawn
// into it until it is drawn over. The window keeps it at the size of its client
// area, so a snapshot of the client area fits it exactly.
#pragma once

#include <QImage>
#include <QWidget>

namespace vantorel::ui {

class Canvas final : public QWidget {
    Q_OBJECT

public:
    explicit Canvas(QWidget* parent);

    // Moves the canvas to (0, 0) with the given size; the image follows the
    // size and keeps its contents while the size stays.
    void fit(QSize size);

    QImage& image() { return m_image; }
    const QImage& image() const { return m_image; }

private:
    QImage m_image;
};

} // namespace vantorel::ui
