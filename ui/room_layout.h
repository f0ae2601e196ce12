// SPDX-License-Identifier: GPL-3.0-or-later
// The window opens at the size of the original form, every widget in the
// place the form gives it; a larger window hands its extra room out by rules.
// Along each direction a widget keeps its place and size (None), or takes a
// share of the extra room: all of it, or the upper or lower part of it when
// two widgets above each other share it (the tabs with the hex dump take the
// upper part of the extra height, the chart the lower).
#pragma once

#include <QRect>
#include <QSize>

#include <utility>
#include <vector>

class QWidget;

namespace vantorel::ui {

struct Room {
    enum class Share { None, Upper, Lower, All };

    // Pixels of extra the share takes: Upper and Lower together take all.
    static int of(Share share, int extra);

    // What the widget's left, top, width and height add of the extra room.
    Share left = Share::None;
    Share top = Share::None;
    Share width = Share::None;
    Share height = Share::None;

    QRect applied(const QRect& place, QSize extra) const;
};

class RoomLayout final {
public:
    // Puts the widget at its place in the form, which room follows from.
    void place(QWidget* widget, const QRect& place, Room room = {});
    // The widget's place as it stands now is its place in the form.
    void add(QWidget* widget, Room room);
    // Places every widget for a parent this much larger than the form.
    void give(QSize extra) const;

private:
    struct Item {
        QWidget* widget;
        QRect place;
        Room room;
    };
    std::vector<Item> m_items;
};

} // namespace vantorel::ui
