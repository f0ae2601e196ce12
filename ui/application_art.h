// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own pictures, built into the program as resources: the
// application icon (the same picture as packaging/icons) and the Info window's
// illustration of the spacecraft (237 x 183 pixels).
#pragma once

#include <QIcon>
#include <QPixmap>

namespace vantorel::ui {

// Every size of the icon, for title bars, task bars and window lists.
QIcon applicationIcon();

QPixmap spacecraftPicture();

} // namespace vantorel::ui
