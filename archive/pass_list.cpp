// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass_list.h"

#include <algorithm>
#include <unordered_map>

namespace vantorel::archive {
namespace {

// Overlap test with range.to exclusive: a pass from 100 to 200 is read for {200, 300} but not for
// {201, 300} or {0, 100}.
constexpr std::string_view PassesSql =
    "SELECT id, first_time, last_time, frames, eps, radio, status, stats FROM pass"
    " WHERE last_time >= ? AND first_time < ? ORDER BY first_time";
// Uses the same overlap condition as the pass query, so its rows belong to the passes read above.
// A row whose pass was not read is dropped at the lookup below.
constexpr std::string_view StationsSql =
    "SELECT ps.pass_id, s.id, s.callsign, ps.receptions FROM pass_station AS ps"
    " JOIN pass AS p ON p.id = ps.pass_id JOIN station AS s ON s.id = ps.station_id"
    " WHERE p.last_time >= ? AND p.first_time < ?";

} // namespace

bool PassList::read(Database& db, const TimeRange& range, std::vector<PassInfo>& passes,
                    std::string& error) {
    // Cleared first, so the vector holds only this call's passes. After a failure it may hold only
    // part of the list.
    passes.clear();
    Statement* rows = db.statement(PassesSql);
    if (rows == nullptr) {
        error = db.errorString();
        return false;
    }
    rows->bindInteger(1, range.from);
    rows->bindInteger(2, range.to);
    // Maps a pass id to its index in passes, so each station row finds its pass without a search.
    std::unordered_map<std::int64_t, std::size_t> byId;
    while (rows->fetch()) {
        PassInfo pass;
        pass.id = rows->integer(0);
        pass.firstTime = rows->integer(1);
        pass.lastTime = rows->integer(2);
        pass.frames = rows->integer(3);
        // Only the stats column (7) is decoded into records; the per-kind count columns 4 to 6 are
        // not read here.
        if (!unpackStats(rows->bytes(7), pass.records)) {
            error = "a pass of the archive is damaged";
            return false;
        }
        byId.emplace(pass.id, passes.size());
        passes.push_back(std::move(pass));
    }
    // fetch() returning false ends the loop both at the last row and on an error; failed() tells
    // the two apart.
    if (rows->failed()) {
        error = db.errorString();
        return false;
    }

    Statement* stations = db.statement(StationsSql);
    if (stations == nullptr) {
        error = db.errorString();
        return false;
    }
    stations->bindInteger(1, range.from);
    stations->bindInteger(2, range.to);
    while (stations->fetch()) {
        const auto pass = byId.find(stations->integer(0));
        if (pass != byId.end()) {
            passes[pass->second].stations.push_back(
                {stations->integer(1), stations->text(2), stations->integer(3)});
        }
    }
    if (stations->failed()) {
        error = db.errorString();
        return false;
    }
    // The station query has no ORDER BY, so stations are sorted here; std::sort is not stable, so
    // stations with equal callsigns keep no set order.
    for (PassInfo& pass : passes) {
        std::sort(
            pass.stations.begin(), pass.stations.end(),
            [](const PassStation& a, const PassStation& b) { return a.callsign < b.callsign; });
    }
    return true;
}

bool PassList::read(Archive& archive, const TimeRange& range,
                    const std::optional<std::string>& station, std::vector<PassInfo>& passes,
                    std::string& error) {
    if (!read(archive.database(), range, passes, error)) {
        return false;
    }
    // A pass is kept when any of its stations has exactly this callsign.
    if (station) {
        std::erase_if(passes, [&](const PassInfo& pass) {
            return std::none_of(pass.stations.begin(), pass.stations.end(),
                                [&](const PassStation& s) { return s.callsign == *station; });
        });
    }
    return true;
}

} // namespace vantorel::archive
