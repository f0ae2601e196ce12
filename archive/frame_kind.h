// SPDX-License-Identifier: GPL-3.0-or-later
// What a frame's packet decoded to, as the archive stores it: the kind column
// of a frame, and the kind of a rollup.
#pragma once

#include "core/channel_catalogue.h"

#include <array>
#include <cstdint>
#include <optional>

namespace vantorel::archive {

// Stored as these numbers; never renumber them.
enum class FrameKind : std::uint8_t {
    NoRecord = 0, // unknown packet type, or an EPS packet that fails its check
    Eps = 1,
    Radio = 2,
    Status = 3,
};

inline constexpr std::array<FrameKind, core::GroupCount> RecordKinds{
    FrameKind::Eps, FrameKind::Radio, FrameKind::Status};

constexpr FrameKind kindOf(core::ChannelGroup group) {
    return static_cast<FrameKind>(static_cast<int>(group) + 1);
}

// The record group of a kind; nothing for NoRecord.
constexpr std::optional<core::ChannelGroup> groupOf(FrameKind kind) {
    if (kind == FrameKind::NoRecord) {
        return std::nullopt;
    }
    return static_cast<core::ChannelGroup>(static_cast<int>(kind) - 1);
}

// 0, 1, 2 for EPS, Radio, Status: the index of a kind among the record kinds.
constexpr std::size_t kindIndex(FrameKind kind) {
    return static_cast<std::size_t>(kind) - 1;
}

// Channels of a record kind: EPS 21, Radio 9, Status 2.
constexpr int channelCountOf(core::ChannelGroup group) {
    return core::ChannelCatalogue::lastChannel(group) -
           core::ChannelCatalogue::firstChannel(group) + 1;
}
inline constexpr int MaxChannelsPerKind = channelCountOf(core::ChannelGroup::Eps);

} // namespace vantorel::archive
