// SPDX-License-Identifier: GPL-3.0-or-later
// One unwrapped KISS frame, as the reader leaves it for the packet decoder.
//
// Positions count from 1: position 1 is the KISS command byte, 2..17 the AX.25
// header, 18.. the information field (19 is the packet type). frameCount is the
// position of the closing FEND, one more than the frame's own bytes. Only
// positions below 256 are stored; longer frames still count every position.
#pragma once

#include <array>
#include <cstdint>

namespace vantorel::core {

struct FrameBuffer {
    static constexpr int Size = 256;

    std::array<std::uint8_t, Size> bytes{};
    std::int64_t frameCount = 0;

    // The frame's own bytes are positions 1..frameCount-1; the closing FEND and
    // everything beyond it read as 0, whatever an earlier frame left there.
    std::uint8_t at(std::int64_t position) const {
        return position >= 1 && position < frameCount && position < Size
                   ? bytes[static_cast<std::size_t>(position)]
                   : std::uint8_t{0};
    }
};

} // namespace vantorel::core
