// SPDX-License-Identifier: GPL-3.0-or-later
// A channel named by a person: its number ("6") or its caption ("Batt
// Voltage"), letter case and surrounding blanks ignored. A caption may name
// more than one channel: "Batt Voltage" is EPS channel 6 and Radio channel 28.
#pragma once

#include <string_view>
#include <vector>

namespace vantorel::core {

// The channels text names, in number order: one for a number 0..31, every
// channel of that caption for a caption; none when it names no channel.
std::vector<int> channelsNamed(std::string_view text);

// Whether text is written as a whole number (it then names a channel only
// when that number is one).
bool isChannelNumberText(std::string_view text);

} // namespace vantorel::core
