// SPDX-License-Identifier: GPL-3.0-or-later
// Turns a data frame into one record of the EPS, Radio or Status table.
//
// Position 19 of the frame is the packet type; the channel table says where
// each channel's raw field sits, of what type, and how it becomes a value:
//
//   EPS     stored only when position 20 is 0 and the frame count is 54 (36
//           information bytes); channels 18..20 lie beyond the frame and read 0
//   Radio   any length
//   Status  any length
//
// Only the frame's own bytes (positions 1..frameCount-1) are read; anything
// beyond them reads 0, so a short frame gives zeros, never the closing FEND.
#pragma once

#include "channel_catalogue.h"
#include "frame_buffer.h"
#include "timestamp_text.h"

#include <cstdint>

namespace vantorel::core {

class ReaderListener;
class TelemetryStore;

class PacketDecoder final {
public:
    PacketDecoder(TelemetryStore& store, ReaderListener& listener);

    // Stores at most one record stamped with timestamp and tells the listener
    // which. A packet whose table is full is dropped (the store counts it).
    void decodePacket(const FrameBuffer& frame, const TimestampText& timestamp);

    // Frames handed to decodePacket whose packet type is none of EPS, Radio
    // and Status, since the decoder was made. Counted where the type is told
    // apart anyway, so the known packets pay nothing for it.
    std::int64_t unknownPacketCount() const { return m_unknownPackets; }
    static constexpr bool isKnownPacketType(std::uint8_t type) {
        return type == EpsPacketType || type == RadioPacketType || type == StatusPacketType;
    }

    // The unsigned little-endian word at position and position + 1.
    static double readU16(const FrameBuffer& frame, int position) {
        return frame.at(position) + 256.0 * frame.at(position + 1);
    }

    // Above 128 the value minus 256, else the value: 128 -> +128, 129 -> -127.
    static double toSignedByte(std::uint8_t value) {
        return value > 128 ? static_cast<double>(value) - 256.0 : static_cast<double>(value);
    }

private:
    template <ChannelGroup Group>
    void decodeGroup(const FrameBuffer& frame, const TimestampText& timestamp);

    TelemetryStore& m_store;
    ReaderListener& m_listener;
    std::int64_t m_unknownPackets = 0;
};

} // namespace vantorel::core
