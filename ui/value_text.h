// SPDX-License-Identifier: GPL-3.0-or-later
// A channel's value as the window writes it, in its value box and in the
// chart's tooltip alike: the display format of the channel catalogue (the
// plain decimal text, or two decimals for the Radio channels), with the
// user's decimal separator.
#pragma once

#include <QString>

namespace vantorel::ui {

QString valueText(int channel, double value, char decimalSeparator);

} // namespace vantorel::ui
