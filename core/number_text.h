// SPDX-License-Identifier: GPL-3.0-or-later
// The two texts in which values are shown and written, with a caller-chosen
// decimal separator (the user's locale's in the window and the CSV export, "."
// in the headless decoder).
#pragma once

#include <string>

namespace vantorel::core {

// At most 15 significant digits, never an exponent, no trailing zeros, no
// separator when nothing follows it, never "-0": 255.99609375, 0.000239, -64.
std::string plainDecimalText(double value, char decimalSeparator = '.');

// The pattern "0.00": exactly two decimals, rounded half away from zero on the
// value's 15-significant-digit form so that it agrees with plainDecimalText
// (4.125 -> 4.13, 2.675 -> 2.68); never "-0.00".
std::string twoDecimalText(double value, char decimalSeparator = '.');

} // namespace vantorel::core
