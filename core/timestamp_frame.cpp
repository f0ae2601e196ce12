// SPDX-License-Identifier: GPL-3.0-or-later
#include "timestamp_frame.h"

#include "utc_time.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace vantorel::core {
namespace {

namespace chrono = std::chrono;

constexpr std::size_t MillisecondCountBytes = 8;

// constexpr, so the year bounds below are fixed when compiling; year/January/1 is midnight at the
// start of that year.
constexpr std::int64_t millisecondsSinceEpoch(chrono::year year) {
    const chrono::sys_days day{year / chrono::January / 1};
    return chrono::duration_cast<chrono::milliseconds>(day.time_since_epoch()).count();
}

// "YYYY-MM-DD HH:MM:SS UTC" for a big-endian millisecond count in the years
// 2000..2099, computed on the civil calendar alone (no time zone involved).
std::optional<std::string> millisecondTimestamp(std::string_view bytes) {
    // Big-endian: each byte shifts the count so far left by 8 bits, and eight bytes fill the 64
    // bits exactly.
    std::uint64_t count = 0;
    for (const char byte : bytes) {
        count = count << 8 | static_cast<std::uint8_t>(byte);
    }
    constexpr auto first = static_cast<std::uint64_t>(millisecondsSinceEpoch(chrono::year{2000}));
    constexpr auto end = static_cast<std::uint64_t>(millisecondsSinceEpoch(chrono::year{2100}));
    // A half-open range: 2100-01-01 00:00:00.000 itself is refused.
    if (count < first || count >= end) {
        return std::nullopt;
    }
    // Every count below the 2100 bound fits in an int64, so the cast keeps the value.
    const chrono::sys_time<chrono::milliseconds> time{
        chrono::milliseconds{static_cast<std::int64_t>(count)}};
    return utcTimestampText(time);
}

} // namespace

std::optional<std::string> timestampFromFrame(const FrameBuffer& frame) {
    // frameCount may exceed the stored positions, and positions past the buffer add nothing. At 2
    // or fewer there is no text after the two leading positions.
    const std::int64_t end = std::min<std::int64_t>(frame.frameCount, FrameBuffer::Size);
    if (end <= 2) {
        return std::nullopt;
    }
    const std::string_view text(reinterpret_cast<const char*>(frame.bytes.data()) + 2,
                                static_cast<std::size_t>(end - 2));
    // A text containing "UTC" is read as text even when it is exactly 8 bytes long.
    if (text.find("UTC") == std::string_view::npos) {
        if (text.size() == MillisecondCountBytes) {
            return millisecondTimestamp(text);
        }
        return std::nullopt;
    }
    // Without a ";", find gives npos, and substr then keeps the whole text.
    return std::string(text.substr(0, text.find(';')));
}

} // namespace vantorel::core
