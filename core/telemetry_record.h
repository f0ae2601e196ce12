// SPDX-License-Identifier: GPL-3.0-or-later
// One decoded packet: the station's timestamp at the moment it was decoded and
// the engineering value of every channel, indexed by channel number.
#pragma once

#include "channel_catalogue.h"
#include "timestamp_text.h"

#include <array>

namespace vantorel::core {

struct TelemetryRecord {
    // Field 0 of the latest timestamp frame; 8-bit text (bytes of 128 and above
    // are Latin-1 characters). May be empty.
    TimestampText timestamp;
    // A record holds values only for its own group's channels; the rest stay 0.
    std::array<double, ChannelCount> values{};
};

} // namespace vantorel::core
