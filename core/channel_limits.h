// SPDX-License-Identifier: GPL-3.0-or-later
// The limits an operator sets on a channel's values: up to four thresholds,
// two that warn (yellow) and two that alarm (red). A value below red_low or
// above red_high is red; otherwise one below yellow_low or above yellow_high
// is yellow; a value on a threshold is within it. A channel without
// thresholds is never outside its limits.
#pragma once

#include "channel_catalogue.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel::core {

enum class LimitLevel { None, Yellow, Red };

// In the order a value is checked against them.
enum class LimitKey { RedLow, RedHigh, YellowLow, YellowHigh };
inline constexpr int LimitKeyCount = 4;

// "red_low", "red_high", "yellow_low", "yellow_high": the keys of a limits file.
std::string_view limitKeyName(LimitKey key);
LimitLevel levelOf(LimitKey key);
bool isLowLimit(LimitKey key);

// What a value crossed: the worst limit, its key and its threshold.
struct LimitCrossing {
    LimitLevel level = LimitLevel::None;
    LimitKey key = LimitKey::RedLow;
    double threshold = 0;

    bool crossed() const { return level != LimitLevel::None; }
};

struct ChannelLimit {
    // By LimitKey.
    std::array<std::optional<double>, LimitKeyCount> thresholds;

    std::optional<double>& operator[](LimitKey key) {
        return thresholds[static_cast<std::size_t>(key)];
    }
    const std::optional<double>& operator[](LimitKey key) const {
        return thresholds[static_cast<std::size_t>(key)];
    }
    bool any() const;
    LimitCrossing crossing(double value) const;
    // Whether any value from min to max may lie outside the limits: false
    // means none of them can.
    bool mayBeCrossed(double min, double max) const;

    friend bool operator==(const ChannelLimit&, const ChannelLimit&) = default;
};

class ChannelLimits final {
public:
    ChannelLimit& operator[](int channel) { return m_channels[index(channel)]; }
    const ChannelLimit& operator[](int channel) const { return m_channels[index(channel)]; }

    LimitCrossing crossing(int channel, double value) const {
        return m_channels[index(channel)].crossing(value);
    }
    // No channel has a threshold.
    bool empty() const;

    friend bool operator==(const ChannelLimits&, const ChannelLimits&) = default;

private:
    static std::size_t index(int channel) { return static_cast<std::size_t>(channel); }

    std::array<ChannelLimit, ChannelCount> m_channels{};
};

// "below red_low 6.9", "above yellow_high 45": the limit a value crossed,
// the threshold in plain decimal text.
std::string crossingText(const LimitCrossing& crossing);

} // namespace vantorel::core
