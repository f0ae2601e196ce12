// SPDX-License-Identifier: GPL-3.0-or-later
#include "channel_limits.h"

#include "number_text.h"

#include <algorithm>

namespace vantorel::core {
namespace {

// Indexed by the value of LimitKey, so the names must stay in the enum's order: RedLow, RedHigh,
// YellowLow, YellowHigh.
constexpr std::array<std::string_view, LimitKeyCount> KeyNames{"red_low", "red_high", "yellow_low",
                                                               "yellow_high"};

} // namespace

std::string_view limitKeyName(LimitKey key) {
    return KeyNames[static_cast<std::size_t>(key)];
}

LimitLevel levelOf(LimitKey key) {
    return key == LimitKey::RedLow || key == LimitKey::RedHigh ? LimitLevel::Red
                                                               : LimitLevel::Yellow;
}

bool isLowLimit(LimitKey key) {
    return key == LimitKey::RedLow || key == LimitKey::YellowLow;
}

bool ChannelLimit::any() const {
    return std::any_of(thresholds.begin(), thresholds.end(),
                       [](const std::optional<double>& t) { return t.has_value(); });
}

// Keys are tried in enum order, both red keys before both yellow ones, so the first hit is the
// worst level. With red_low 6.9, yellow_low 7.2 and a value of 6.5, RedLow matches first and the
// result is red. The comparisons are strict, so a value equal to a threshold crosses nothing.
LimitCrossing ChannelLimit::crossing(double value) const {
    for (int k = 0; k < LimitKeyCount; ++k) {
        const auto key = static_cast<LimitKey>(k);
        const std::optional<double>& threshold = (*this)[key];
        // A NaN crosses nothing: both comparisons are false.
        if (threshold && (isLowLimit(key) ? value < *threshold : value > *threshold)) {
            return {levelOf(key), key, *threshold};
        }
    }
    return {};
}

bool ChannelLimit::mayBeCrossed(double min, double max) const {
    return crossing(min).crossed() || crossing(max).crossed();
}

bool ChannelLimits::empty() const {
    return std::none_of(m_channels.begin(), m_channels.end(),
                        [](const ChannelLimit& limit) { return limit.any(); });
}

// With no crossing the text is empty.
std::string crossingText(const LimitCrossing& crossing) {
    if (!crossing.crossed()) {
        return {};
    }
    return std::string(isLowLimit(crossing.key) ? "below " : "above ") +
           std::string(limitKeyName(crossing.key)) + ' ' + plainDecimalText(crossing.threshold);
}

} // namespace vantorel::core
