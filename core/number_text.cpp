// SPDX-License-Identifier: GPL-3.0-or-later
// Both texts start from the value's decimal form rounded to 15 significant
// digits (what "%.15g" prints), so the two-decimal text never disagrees with
// the plain one: the plain text shows 2.675 as 2.675, so "0.00" must give 2.68
// even though the nearest double lies just below 2.675.
#include "number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace vantorel::core {
namespace {

// |value| = 0.d1d2...d15 x 10^pointPosition, d1 not 0. value must be finite and
// not 0.
struct DecimalDigits {
    std::array<char, 15> digits{};
    int pointPosition = 0;
};

DecimalDigits roundTo15Digits(double value) {
    // "d.dddddddddddddde+XX": 15 significant digits, correctly rounded.
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), std::fabs(value),
                                      std::chars_format::scientific, 14);
    const std::string_view scientific(text.data(),
                                      static_cast<std::size_t>(result.ptr - text.data()));
    DecimalDigits decimal;
    decimal.digits[0] = scientific[0];
    std::copy_n(scientific.begin() + 2, 14, decimal.digits.begin() + 1);
    int exponent = 0;
    const std::string_view exponentText = scientific.substr(scientific.find('e') + 1);
    const char* exponentBegin = exponentText.data() + (exponentText.front() == '+' ? 1 : 0);
    std::from_chars(exponentBegin, exponentText.data() + exponentText.size(), exponent);
    decimal.pointPosition = exponent + 1;
    return decimal;
}

std::string nonFiniteText(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    return value < 0 ? "-Infinity" : "Infinity";
}

} // namespace

std::string plainDecimalText(double value, char decimalSeparator) {
    if (!std::isfinite(value)) {
        return nonFiniteText(value);
    }
    if (value == 0) {
        return "0";
    }
    const DecimalDigits decimal = roundTo15Digits(value);
    std::string_view digits(decimal.digits.data(), decimal.digits.size());
    digits = digits.substr(0, digits.find_last_not_of('0') + 1);
    const int point = decimal.pointPosition;
    const auto digitCount = static_cast<int>(digits.size());

    std::string text;
    if (value < 0) {
        text += '-';
    }
    if (point <= 0) {
        text += '0';
        text += decimalSeparator;
        text.append(static_cast<std::size_t>(-point), '0');
        text += digits;
    } else if (point >= digitCount) {
        text += digits;
        text.append(static_cast<std::size_t>(point - digitCount), '0');
    } else {
        text += digits.substr(0, static_cast<std::size_t>(point));
        text += decimalSeparator;
        text += digits.substr(static_cast<std::size_t>(point));
    }
    return text;
}

std::string twoDecimalText(double value, char decimalSeparator) {
    if (!std::isfinite(value)) {
        return nonFiniteText(value);
    }
    // The value in hundredths, as decimal digits without leading zeros.
    std::string hundredths;
    if (value != 0) {
        const DecimalDigits decimal = roundTo15Digits(value);
        const int kept = decimal.pointPosition + 2;
        const auto digitCount = static_cast<int>(decimal.digits.size());
        if (kept >= digitCount) {
            hundredths.assign(decimal.digits.begin(), decimal.digits.end());
            hundredths.append(static_cast<std::size_t>(kept - digitCount), '0');
        } else if (kept >= 0) {
            hundredths.assign(decimal.digits.begin(), decimal.digits.begin() + kept);
            if (decimal.digits[static_cast<std::size_t>(kept)] >= '5') {
                // Half away from zero: the magnitude goes up.
                auto digit = hundredths.rbegin();
                while (digit != hundredths.rend() && *digit == '9') {
                    *digit++ = '0';
                }
                if (digit == hundredths.rend()) {
                    hundredths.insert(hundredths.begin(), '1');
                } else {
                    ++*digit;
                }
            }
        }
    }
    const bool isZero = hundredths.find_first_not_of('0') == std::string::npos;
    if (hundredths.size() < 3) {
        hundredths.insert(0, 3 - hundredths.size(), '0');
    }
    std::string text;
    if (value < 0 && !isZero) {
        text += '-';
    }
    text.append(hundredths, 0, hundredths.size() - 2);
    text += decimalSeparator;
    text.append(hundredths, hundredths.size() - 2, 2);
    return text;
}

} // namespace vantorel::core
