// SPDX-License-Identifier: GPL-3.0-or-later
// Decodes one archived frame with the core's packet decoder, exactly as the
// reader decodes it in a log: the archive keeps no decoding of its own.
#pragma once

#include "core/channel_catalogue.h"
#include "core/packet_decoder.h"
#include "core/reader_listener.h"
#include "core/telemetry_store.h"
#include "frame_kind.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace vantorel::archive {

class FrameDecoder final {
public:
    FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;
    FrameDecoder(FrameDecoder&&) = delete;
    FrameDecoder& operator=(FrameDecoder&&) = delete;

    // frame: its bytes after unescaping, KISS command byte first. The record
    // it stores, if any, is left in values (indexed by channel number; the
    // group's channels only are meaningful).
    FrameKind decode(std::span<const std::uint8_t> frame,
                     std::array<double, core::ChannelCount>& values);

private:
    class StoredGroup final : public core::ReaderListener {
    public:
        void showTimestamp(std::string_view) override {}
        void addHexDumpLine(std::string_view) override {}
        void recordStored(core::ChannelGroup group, int) override { stored = group; }
        void yieldToEvents() override {}
        void fileFinished() override {}
        std::optional<core::ChannelGroup> stored;
    };

    core::TelemetryStore m_store;
    StoredGroup m_listener;
    core::PacketDecoder m_decoder;
};

} // namespace vantorel::archive
