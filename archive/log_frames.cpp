// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_frames.h"

#include "core/kiss_encoder.h"
#include "core/kiss_reader.h"
#include "core/utc_time.h"

#include <chrono>

namespace vantorel::archive {

bool isArchivedFrame(std::span<const std::uint8_t> frame) {
    if (frame.empty()) {
        return false;
    }
    const std::uint8_t command = frame[0];
    if (command == core::kiss::TimestampCommand) {
        return false;
    }
    const std::size_t typeIndex = core::PacketTypePosition - 1;
    return !core::KissReader::isStrayFrame(command,
                                           frame.size() > typeIndex ? frame[typeIndex] : 0);
}

std::optional<std::int64_t> timestampMs(std::string_view text) {
    const auto time = core::parseUtcTimestamp(text);
    if (!time) {
        return std::nullopt;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(time->time_since_epoch()).count();
}

void LogFrames::showTimestamp(std::string_view timestamp) {
    if (const auto time = timestampMs(timestamp)) {
        m_timeMs = time;
    }
}

void LogFrames::frameReceived(const core::ReceivedFrame& frame) {
    const auto bytes = frame.bytes;
    if (bytes.empty() || m_stopped) {
        return;
    }
    if (bytes[0] == core::kiss::TimestampCommand) {
        // A timestamp frame the reader does not take as a time (no "UTC")
        // leaves the frames after it without one, as it does their records.
        m_timeMs.reset();
        return;
    }
    if (isArchivedFrame(bytes)) {
        m_stopped = !m_take(bytes, m_timeMs);
        ++m_frames;
    }
}

} // namespace vantorel::archive
