// SPDX-License-Identifier: GPL-3.0-or-later
// The frames of a range of the archive as a KISS log: each frame as it was
// received, each second's frames after a station timestamp frame
// ("YYYY-MM-DD HH:MM:SS UTC"), so the reader gives back the same hex dump and
// records. The archive thus always hands its data back in the station's own
// format: to a file, or to the window that opens a pass as if its log had
// been read.
#pragma once

#include "archive.h"
#include "time_range.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel::archive {

class KissExport final {
public:
    // Takes the log's bytes piece by piece; false stops the export (it then
    // fails with the writer's reason, given by the caller).
    using Write = std::function<bool(std::string_view bytes)>;

    explicit KissExport(Archive& archive)
        : m_archive(archive) {}

    // Every frame with a time in range, in time order; with station, only
    // those the station heard. False with errorString() when the archive
    // could not be read or write refused a piece.
    bool write(const TimeRange& range, const std::optional<std::string>& station,
               const Write& write);

    // Data frames written by the latest write().
    std::int64_t frames() const { return m_frames; }
    // Empty when write refused a piece.
    const std::string& errorString() const { return m_errorString; }

private:
    Archive& m_archive;
    std::int64_t m_frames = 0;
    std::string m_errorString;
};

} // namespace vantorel::archive
