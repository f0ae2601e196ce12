// SPDX-License-Identifier: GPL-3.0-or-later
// Reads back what an archive holds over a span of time, in time order and a
// page at a time, so a range of any size takes bounded memory: the records of
// one kind (as the decoder gave them), or the frames themselves (for a KISS
// log of the range).
#pragma once

#include "archive.h"
#include "core/channel_catalogue.h"
#include "time_range.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace vantorel::archive {

struct ArchivedRecord {
    std::int64_t frameId = 0;
    std::int64_t timeMs = 0;
    core::ChannelGroup group = core::ChannelGroup::Eps;
    // Indexed by channel number; only the group's channels are meaningful.
    std::array<double, core::ChannelCount> values{};
};

struct ArchivedFrame {
    std::int64_t id = 0;
    std::int64_t timeMs = 0;
    // KISS command byte first; valid during the visit.
    std::span<const std::uint8_t> bytes;
};

class RecordQuery final {
public:
    // A visit returns false to stop early (no failure).
    using RecordVisit = std::function<bool(const ArchivedRecord&)>;
    using FrameVisit = std::function<bool(const ArchivedFrame&)>;

    // Rows read per query.
    static constexpr int PageRows = 8192;

    explicit RecordQuery(Archive& archive)
        : m_db(archive.database()) {}

    // The records of group with times in range. False with errorString().
    bool records(core::ChannelGroup group, const TimeRange& range, const RecordVisit& visit);
    // The records of every kind with times in range, in one pass over them
    // (a pass's records for a window to show).
    bool records(const TimeRange& range, const RecordVisit& visit);
    // Every frame with a time in range; with station, only those the station
    // heard (its callsign as archived). A station the archive does not know
    // is a failure.
    bool frames(const TimeRange& range, const std::optional<std::string>& station,
                const FrameVisit& visit);

    // The id of the station with callsign; nothing when the archive has none
    // (errorString() empty) or cannot be asked (errorString() says why).
    std::optional<std::int64_t> stationId(const std::string& callsign);

    const std::string& errorString() const { return m_errorString; }

private:
    bool fail();
    // Runs sql (id first in its rows; the id range its first two values, the
    // others bound by bind from the index given) a page at a time, from id
    // from to end, handing every row to visit until it returns false.
    bool pages(std::string_view sql, std::int64_t from, std::int64_t end,
               const std::function<void(Statement&, int)>& bind,
               const std::function<bool(const Statement&)>& visit);

    Database& m_db;
    std::string m_errorString;
};

} // namespace vantorel::archive
