// SPDX-License-Identifier: GPL-3.0-or-later
// What an archive holds, in counts: frames, records per kind, receptions,
// stations, sources, passes, the span of time, the bytes it takes on disk.
// Read from the passes and the few untimed frames, never by counting the
// frame table, so it costs the same for any size of archive.
#pragma once

#include "archive.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vantorel::archive {

struct ArchiveStatistics {
    std::int64_t frames = 0;
    // Of those, without a time (before the first timestamp of their log).
    std::int64_t untimedFrames = 0;
    // EPS, Radio, Status.
    std::array<std::int64_t, 3> records{};
    std::int64_t receptions = 0;
    std::int64_t stations = 0;
    std::int64_t sources = 0;
    std::int64_t passes = 0;
    // The first and last frame with a time; none in an archive without one.
    std::optional<std::int64_t> firstTime;
    std::optional<std::int64_t> lastTime;
    // -1 when the engine cannot tell.
    std::int64_t bytesOnDisk = -1;
};

// False with error on a failure.
bool readStatistics(Archive& archive, ArchiveStatistics& statistics, std::string& error);

} // namespace vantorel::archive
