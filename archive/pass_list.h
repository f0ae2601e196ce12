// SPDX-License-Identifier: GPL-3.0-or-later
// The passes of an archive over a span of time: when each began and ended,
// which stations heard it and how often, its frames and records per kind, and
// the summary (count, min, max, mean) of every channel.
#pragma once

#include "archive.h"
#include "record_summary.h"
#include "time_range.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantorel::archive {

struct PassStation {
    std::int64_t stationId = 0;
    // As archived: bytes as given; empty for logs imported without one.
    std::string callsign;
    std::int64_t receptions = 0;
};

struct PassInfo {
    std::int64_t id = 0;
    std::int64_t firstTime = 0;
    std::int64_t lastTime = 0;
    // Transmissions, records or not.
    std::int64_t frames = 0;
    // EPS, Radio, Status: their counts are the records per kind.
    KindSummaries records = emptyKindSummaries();
    // By callsign.
    std::vector<PassStation> stations;
};

class PassList final {
public:
    PassList() = delete;

    // The passes with any frame in range, oldest first; with station, only
    // those the station heard. False with error on a failure.
    static bool read(Archive& archive, const TimeRange& range,
                     const std::optional<std::string>& station, std::vector<PassInfo>& passes,
                     std::string& error);
    // The same from a database, every station's.
    static bool read(Database& db, const TimeRange& range, std::vector<PassInfo>& passes,
                     std::string& error);
};

} // namespace vantorel::archive
