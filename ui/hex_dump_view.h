// SPDX-License-Identifier: GPL-3.0-or-later
// The hex-dump list on the page "Hexdump": one line per data frame, in a
// fixed-pitch font.
//
// Every byte of every line can be reached: the rows are as wide as the
// longest line so far, and the horizontal scroll bar spans it. Lines can be
// selected in runs (Shift, Ctrl) and copied as text, one line to a row, with
// Ctrl+C or the context menu. While the list is empty it shows a hint in its
// place; the hint is no line of the list.
#pragma once

#include <QListView>

class QAction;

namespace vantorel::ui {

class HexDumpView final : public QListView {
    Q_OBJECT

public:
    explicit HexDumpView(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(HexDumpView)
    ~HexDumpView() override;

    // The hint drawn over the empty list.
    void setPlaceholderText(const QString& text);
    QString placeholderText() const { return m_placeholder; }

    // The selected lines in list order, each followed by a line feed.
    QString selectedText() const;
    // Puts selectedText() on the clipboard; nothing selected leaves it alone.
    void copySelection();
    QAction* copyAction() const { return m_copyAction; }

    // Lays out the rows announced so far at once rather than at the next turn
    // of the event loop, so a reading that hands control to the loop shows
    // its lines as they come.
    void layoutNow();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_placeholder;
    QAction* m_copyAction = nullptr;
};

} // namespace vantorel::ui
