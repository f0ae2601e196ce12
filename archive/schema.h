// SPDX-License-Identifier: GPL-3.0-or-later
// The archive's tables, their version, and how an archive is recognised,
// created on first use and migrated forward.
//
// The version and the archive's settings are rows of archive_setting; a
// SQLite archive also carries the application id "VTAR" in its header, so a
// file of another program is told apart from an empty one. The tables (the
// same on both engines, in each one's types):
//
//   station       a receiving station: callsign (bytes as given; empty for
//                 logs imported without one), locator, latitude, longitude
//   source        where frames came from: a file (name, size, SHA-256), a live
//                 session or a submission; its station and its counts
//   frame         one transmission: id (its time key, frame_key.h), time of
//                 its first reception in ms (NULL before the first timestamp
//                 of its log), kind (0 no record, 1 EPS, 2 Radio, 3 Status),
//                 the station and source of that first reception, the bytes
//                 as received (KISS command byte first), and the decoded
//                 record in c0..c31, channel n in column cn (the kind's
//                 channels only; the others NULL)
//   reception     every further reception of a frame: frame, station, source,
//                 time; one per station
//   pass          frames with no gap of more than the pass gap between them:
//                 first and last time, frames and records per kind, and per
//                 kind the count, first and last time, and every channel's
//                 min, max and sum (the stats blob, record_summary.h)
//   pass_station  receptions per pass and station
//   rollup        per block length (span) and block start, the same stats of
//                 the records in the block, for trends over any range
//   sids_outbox   frames waiting for SiDS servers, and what became of those
//                 sent (version 2; sids_outbox.h)
//
// There are no foreign keys: the archive's writer is the only one to write,
// keeps the references whole, and its bulk path checks nothing per row.
#pragma once

#include "database.h"

#include <cstdint>
#include <string>

namespace vantorel::archive {

// The archive's settings, fixed when it is created (passes and dedup depend on
// them, so they cannot change under frames already archived).
struct ArchiveSettings {
    // The same bytes heard by different stations within this time of each
    // other are one transmission.
    std::int64_t dedupWindowMs = 5 * 60 * 1000;
    // The same bytes heard by the same station within this time are the same
    // reception (a recording imported after its live session).
    std::int64_t sameReceptionMs = 2 * 1000;
    // A gap of more than this between frames starts a new pass.
    std::int64_t passGapMs = 10 * 60 * 1000;
};

class Schema final {
public:
    static constexpr int CurrentVersion = 2;

    enum class Mode {
        // Nothing is written: the archive must exist at the current version.
        ReadOnly,
        // An older version is migrated; the archive must exist.
        ReadWrite,
        // As ReadWrite, and an empty database becomes a new archive.
        Create,
    };

    Schema() = delete;

    // Checks that db holds an archive this program can use, creating or
    // migrating it as mode allows, and reads its settings. False with error
    // when it holds something else, a newer version, or an older one that
    // cannot be migrated (read-only); nothing is changed then.
    static bool prepare(Database& db, Mode mode, const ArchiveSettings& newSettings,
                        ArchiveSettings& settings, std::string& error);
};

} // namespace vantorel::archive
