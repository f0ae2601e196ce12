// SPDX-License-Identifier: GPL-3.0-or-later
// Brings the passes up to date with one write's block drafts.
//
// The minutes the write touched are cut into runs wherever the frames leave a
// gap of more than the pass gap; each run is laid beside the archived passes
// near it, and whatever lies within a pass gap of each other becomes one pass:
// a run that falls into a pass extends it, one that bridges two passes joins
// them. A pass so changed keeps the id of its earliest archived part; a run on
// its own becomes a new pass. Counts and channel summaries merge, so no
// record is read again.
#pragma once

#include "block_draft.h"
#include "database.h"

#include <cstdint>
#include <map>
#include <string>

namespace vantorel::archive {

// Inside the caller's write transaction; stationId is the station whose
// receptions the drafts count. False with error on a failure.
bool writePasses(Database& db, const BlockDrafts& drafts, std::int64_t stationId,
                 std::int64_t passGapMs, std::string& error);

// Receptions of each minute (by its start) by station id.
using StationReceptions = std::map<std::int64_t, std::map<std::int64_t, std::int64_t>>;

// A write of many stations: the drafts' receptions are ignored for those given
// by station.
bool writePasses(Database& db, const BlockDrafts& drafts, const StationReceptions& receptions,
                 std::int64_t passGapMs, std::string& error);

} // namespace vantorel::archive
