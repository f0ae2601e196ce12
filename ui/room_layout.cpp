// SPDX-License-Identifier: GPL-3.0-or-later
#include "room_layout.h"

#include <QWidget>

namespace vantorel::ui {

// Upper takes the rounded-down half and Lower the rest, so the two add up to the whole: 7 gives 3
// and 4.
int Room::of(Share share, int extra) {
    switch (share) {
    case Share::None:
        return 0;
    case Share::Upper:
        return extra / 2;
    case Share::Lower:
        return extra - extra / 2;
    case Share::All:
        return extra;
    }
    return 0;
}

// Left and top shift the origin, while width and height grow the size.
QRect Room::applied(const QRect& place, QSize extra) const {
    return {place.x() + of(left, extra.width()), place.y() + of(top, extra.height()),
            place.width() + of(width, extra.width()), place.height() + of(height, extra.height())};
}

void RoomLayout::place(QWidget* widget, const QRect& place, Room room) {
    widget->setGeometry(place);
    add(widget, room);
}

// The geometry stored now is the fixed reference; give() always works from it, so repeated calls
// do not add up.
void RoomLayout::add(QWidget* widget, Room room) {
    m_items.push_back({widget, widget->geometry(), room});
}

void RoomLayout::give(QSize extra) const {
    for (const Item& item : m_items) {
        item.widget->setGeometry(item.room.applied(item.place, extra));
    }
}

} // namespace vantorel::ui
