// SPDX-License-Identifier: GPL-3.0-or-later
// What the archive takes of a KISS log as the reader reads it: every frame
// but the timestamp frames and stray bytes between two FENDs, each with the
// time of the latest timestamp frame before it (the station's "YYYY-MM-DD
// HH:MM:SS UTC" text, or gr-satellites' milliseconds as the reader gives
// them), or none before the first.
//
// An import reads a whole log this way; a live session reads its own
// recording this way to archive frames it could not keep in memory while the
// archive was away. The live session counts the frames it archives with
// isArchivedFrame() as they arrive, so that the n-th frame of its recording
// is the n-th frame it took.
#pragma once

#include "core/reader_listener.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace vantorel::archive {

// frame: its bytes after unescaping, KISS command byte first.
bool isArchivedFrame(std::span<const std::uint8_t> frame);
// The time a timestamp's text (as the reader shows it) gives the frames after
// it, in milliseconds since 1970; none when the text is no time.
std::optional<std::int64_t> timestampMs(std::string_view text);

class LogFrames final : public core::ReaderListener {
public:
    // Given each archived frame with its time; false stops the reading.
    using Take = std::function<bool(std::span<const std::uint8_t> frame,
                                    std::optional<std::int64_t> timeMs)>;

    explicit LogFrames(Take take)
        : m_take(std::move(take)) {}

    void showTimestamp(std::string_view timestamp) override;
    void addHexDumpLine(std::string_view) override {}
    void recordStored(core::ChannelGroup, int) override {}
    void yieldToEvents() override {}
    void fileFinished() override {}
    bool stopRequested() const override { return m_stopped; }
    bool wantsHexDumpLines() const override { return false; }
    bool wantsFrames() const override { return true; }
    void frameReceived(const core::ReceivedFrame& frame) override;

    // take returned false.
    bool stopped() const { return m_stopped; }
    // The frames handed to take so far.
    std::int64_t frames() const { return m_frames; }

private:
    Take m_take;
    std::optional<std::int64_t> m_timeMs;
    std::int64_t m_frames = 0;
    bool m_stopped = false;
};

} // namespace vantorel::archive
