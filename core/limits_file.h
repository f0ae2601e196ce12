// SPDX-License-Identifier: GPL-3.0-or-later
// The limits file: the operator's limits of every channel, as INI text.
//
//   # lines starting with # or ; are comments
//   [Batt Voltage]
//   red_low = 6.9
//   yellow_low = 7.2
//   [27]
//   yellow_high = 45
//   red_high = 60
//
// A section names a channel by its number or its caption (letter case
// ignored); a caption two channels share (Batt Voltage: EPS 6 and Radio 28)
// sets both. Its lines give any of the four keys red_low, yellow_low,
// yellow_high and red_high, each a decimal number with "."; a later line
// wins. Whatever is wrong is reported by its line (an unknown channel or key,
// a number that cannot be read, a low limit above a high one of the same
// channel, which drops the later of the two) and every other line still
// applies, so one typing error never switches off the rest of the limits.
//
// The file is ~/.config/vantorel/limits.ini ($XDG_CONFIG_HOME/vantorel/), or
// the one a program's --limits names.
#pragma once

#include "channel_limits.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::core {

struct LimitsProblem {
    // Counted from 1.
    int line = 0;
    std::string text;

    friend bool operator==(const LimitsProblem&, const LimitsProblem&) = default;
};

struct LimitsReading {
    ChannelLimits limits;
    std::vector<LimitsProblem> problems;
};

// A limits file is a few lines; one larger than this is not one.
inline constexpr std::size_t MaxLimitsFileSize = std::size_t{1} << 20;

LimitsReading parseLimits(std::string_view text);

// Reads and parses the file at path. False with error when it cannot be
// read or is larger than MaxLimitsFileSize; reading is then untouched.
bool readLimitsFile(const std::string& path, LimitsReading& reading, std::string& error);

// $XDG_CONFIG_HOME/vantorel/limits.ini (an absolute XDG_CONFIG_HOME), else
// $HOME/.config/vantorel/limits.ini; nothing when neither gives a place.
std::optional<std::string> defaultLimitsPath();

// The limits a program runs with: the file named (its --limits), else the
// default file when there is one. path is the file read, empty when none was
// named and the default does not exist (no limits). False with error when
// the file cannot be read.
bool loadOperatorLimits(const std::optional<std::string>& named, LimitsReading& reading,
                        std::string& path, std::string& error);

// "limits.ini:3: unknown channel 'Foo'".
std::string limitsProblemText(std::string_view path, const LimitsProblem& problem);

} // namespace vantorel::core
