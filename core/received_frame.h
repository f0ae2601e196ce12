// SPDX-License-Identifier: GPL-3.0-or-later
// A whole frame as the reader took it, for a listener that keeps what arrived.
#pragma once

#include <cstdint>
#include <span>

namespace vantorel::core {

struct ReceivedFrame {
    // Its positions after unescaping, KISS command byte first, cut after
    // KissReader::MaxFrameSize positions. A lone FESC gives a frame of none.
    std::span<const std::uint8_t> bytes;
    // The bytes between its opening and its closing FEND exactly as they came,
    // escapes included, which read back as this very frame. Empty when they are
    // not at hand in one piece: the frame began in an earlier piece of the
    // stream, the end of the stream cut it off, or it was cut. A frame taken
    // whole never has none.
    std::span<const std::uint8_t> asReceived;
    // The frame came with more than MaxFrameSize positions: bytes holds the
    // first of them, and the reader lists and decodes the frame as that.
    bool truncated = false;
};

} // namespace vantorel::core
