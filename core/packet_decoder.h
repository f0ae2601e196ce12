// Turns a data frame into one record of the EPS, Radio or Status table.
//
// The information field starts at frame position 18; position 19 is the packet
// type. Fields are little-endian 16-bit words (U16) or single bytes:
//
//   type 0xB9 EPS     stored only when position 20 is 0 and FrameCount is 54
//                     (36 information bytes): U16 at 21,23,..,49 -> channels
//                     0..14, signed bytes at 51,52,53 -> 15..17; positions 54,
//                     55, 56 (channels 18..20) lie beyond the frame and read 0
//   type 0xB8 Radio   any length: U16 at 21,23,..,37 -> channels 21..29
//   type 0x88 Status  any length: U16 at 21 -> channel 30
//
// Only the frame's own bytes (positions 1..FrameCount-1) are read; anything
// beyond them reads 0, so a short frame gives zeros, never the closing FEND.
// Every formula is evaluated in double, strictly left to right.
#pragma once

#include "frame_buffer.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vantorel::core {

class ReaderListener;
class TelemetryStore;

class PacketDecoder final {
public:
    PacketDecoder(TelemetryStore& store, ReaderListener& listener);

    // Stores at most one record stamped with timestamp, then shows the record
    // counts text exactly once, whether or not a record was stored. A packet
    // whose table is full is dropped (the store counts it).
    void DecodePacket(const FrameBuffer& frame, std::string_view timestamp);

    // The unsigned little-endian word at position and position + 1: the same as
    // BytesToNumber over those two bytes indexed 1 and 2, start 1, end 2,
    // unsigned, without the general routine's cost.
    static double ReadU16(const FrameBuffer& frame, int position) {
        return frame.at(position) + 256.0 * frame.at(position + 1);
    }

    // Little-endian number from bytes[start..end], first byte least significant;
    // bytes[0] has the index firstIndex. An end of 0 or less reads to the last
    // byte. Only the last byte carries a sign, when isUnsigned is false and the
    // range has more than one byte. An end below start, or a negative start,
    // shows "Start record can not be greater then End record...!" through the
    // listener and gives -1; an index outside the sequence gives 0.
    double BytesToNumber(std::span<const std::uint8_t> bytes, std::int32_t start, std::int32_t end,
                         bool isUnsigned, std::int32_t firstIndex = 0) const;

    // Above 128 the value minus 256, else the value: 128 -> +128, 129 -> -127.
    static double ToSignedByte(std::uint8_t value) {
        return value > 128 ? static_cast<double>(value) - 256.0 : static_cast<double>(value);
    }

    // The latest counts text, "EPS: 12 | Radio: 3 | Status: 0".
    const std::string& countsText() const { return m_countsText; }

private:
    void decodeEps(const FrameBuffer& frame, std::string_view timestamp);
    void decodeRadio(const FrameBuffer& frame, std::string_view timestamp);
    void decodeStatus(const FrameBuffer& frame, std::string_view timestamp);
    void refreshCountsText();
    // Adds one to the digits of group's count in the counts text; false when
    // the text would grow a digit.
    bool bumpCountDigits(std::size_t group);

    TelemetryStore& m_store;
    ReaderListener& m_listener;
    std::string m_countsText;
    // The counts m_countsText was built from; -1 stands for unset, -2 for never built.
    std::array<int, 3> m_shownCounts{-2, -2, -2};
    // Where each count's digits stand in m_countsText.
    std::array<std::size_t, 3> m_digitsEnd{};
};

} // namespace vantorel::core
