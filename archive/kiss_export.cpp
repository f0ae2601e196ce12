// SPDX-License-Identifier: GPL-3.0-or-later
#include "kiss_export.h"

#include "core/kiss_encoder.h"
#include "core/utc_time.h"
#include "record_query.h"

namespace vantorel::archive {

bool KissExport::write(const TimeRange& range, const std::optional<std::string>& station,
                       const Write& write) {
    m_frames = 0;
    m_errorString.clear();
    // No timed frame falls in second -1, so the first frame always gets a timestamp frame before
    // it.
    std::int64_t stampedSecond = -1;
    std::string bytes;
    bool refused = false;
    RecordQuery query(m_archive);
    const bool read = query.frames(range, station, [&](const ArchivedFrame& frame) {
        bytes.clear();
        // Frames at 12345 ms and 12999 ms share second 12 and one timestamp; a frame at 13000 ms
        // starts second 13 with a new one.
        const std::int64_t second = frame.timeMs / 1000;
        if (second != stampedSecond) {
            stampedSecond = second;
            core::appendKissFrame(bytes, core::kiss::TimestampCommand,
                                  core::utcTimestampText(core::UtcMilliseconds{
                                      std::chrono::milliseconds{frame.timeMs}}));
        }
        // The payload leaves out byte 0, the KISS command byte, which goes to appendKissFrame on
        // its own.
        const std::string_view payload(reinterpret_cast<const char*>(frame.bytes.data()) + 1,
                                       frame.bytes.size() - 1);
        core::appendKissFrame(bytes, frame.bytes.front(), payload);
        if (!write(bytes)) {
            // Marked apart from a failed read, so errorString stays empty and the caller gives the
            // writer's reason.
            refused = true;
            return false;
        }
        ++m_frames;
        return true;
    });
    if (!read) {
        m_errorString = query.errorString();
        return false;
    }
    return !refused;
}

} // namespace vantorel::archive
