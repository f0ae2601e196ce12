// SPDX-License-Identifier: GPL-3.0-or-later
#include "record_query.h"

#include "frame_key.h"
#include "frame_kind.h"

namespace vantorel::archive {
namespace {

// Binds, in order, are the first id, the end id (exclusive), the kind and the row limit. Channel
// n's value is result column 3 + n.
constexpr std::string_view RecordPageSql =
    "SELECT id, time, kind, c0, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14,"
    " c15, c16, c17, c18, c19, c20, c21, c22, c23, c24, c25, c26, c27, c28, c29, c30, c31"
    " FROM frame WHERE id >= ? AND id < ? AND kind = ? ORDER BY id LIMIT ?";
// Same columns without a kind to bind: only rows whose kind is above zero come back, so the limit
// is the third value.
constexpr std::string_view AnyRecordPageSql =
    "SELECT id, time, kind, c0, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14,"
    " c15, c16, c17, c18, c19, c20, c21, c22, c23, c24, c25, c26, c27, c28, c29, c30, c31"
    " FROM frame WHERE id >= ? AND id < ? AND kind > 0 ORDER BY id LIMIT ?";
// For example, channel 5 is read from result column 8, which is c5.
constexpr int FirstValueColumn = 3;

// A row of either page of records: the record, its group's values only.
void readRecord(const Statement& row, ArchivedRecord& record) {
    record.frameId = row.integer(0);
    record.timeMs = row.integer(1);
    // A kind that maps to no group is read as an EPS record.
    record.group =
        groupOf(static_cast<FrameKind>(row.integer(2))).value_or(core::ChannelGroup::Eps);
    // Only the group's channels are written. The record is reused across rows, so other slots keep
    // values from earlier rows.
    const int last = core::ChannelCatalogue::lastChannel(record.group);
    for (int channel = core::ChannelCatalogue::firstChannel(record.group); channel <= last;
         ++channel) {
        record.values[static_cast<std::size_t>(channel)] = row.real(FirstValueColumn + channel);
    }
}

constexpr std::string_view FramePageSql =
    "SELECT id, time, bytes FROM frame WHERE id >= ? AND id < ? ORDER BY id LIMIT ?";
// A frame counts for the station when the station sent it or a reception row ties it to the
// station. The station id is bound twice (values 3 and 4), and the limit is value 5.
constexpr std::string_view StationFramePageSql =
    "SELECT f.id, f.time, f.bytes FROM frame AS f WHERE f.id >= ? AND f.id < ?"
    " AND (f.station_id = ? OR EXISTS (SELECT 1 FROM reception AS r"
    " WHERE r.frame_id = f.id AND r.station_id = ?)) ORDER BY f.id LIMIT ?";
constexpr std::string_view StationIdSql = "SELECT id FROM station WHERE callsign = ?";

} // namespace

bool RecordQuery::fail() {
    m_errorString = m_db.errorString();
    return false;
}

// Keyset paging: each page asks again for ids from next up to end, where next is one past the last
// id handed on. For example, 20000 matching rows come as pages of 8192, 8192 and 3616 rows, and
// the short third page ends the loop. With exactly 16384 rows, a third, empty page ends it. This
// relies on every bind callback setting the LIMIT to PageRows.
bool RecordQuery::pages(std::string_view sql, std::int64_t from, std::int64_t end,
                        const std::function<void(Statement&, int)>& bind,
                        const std::function<bool(const Statement&)>& visit) {
    std::int64_t next = from;
    for (;;) {
        // The statement is asked for anew on every page and bound from the first value again, so
        // nothing from the previous page's binding carries over.
        Statement* page = m_db.statement(sql);
        if (page == nullptr) {
            return fail();
        }
        page->bindInteger(1, next);
        page->bindInteger(2, end);
        bind(*page, 3);
        int rows = 0;
        while (page->fetch()) {
            ++rows;
            // The lower bound is inclusive, so the next page starts one past the last id seen
            // rather than at it.
            next = page->integer(0) + 1;
            if (!visit(*page)) {
                page->run();
                return true;
            }
        }
        if (page->failed()) {
            return fail();
        }
        // A short page means the id range holds no more matching rows; a full page may still have
        // more behind it.
        if (rows < PageRows) {
            return true;
        }
    }
}

bool RecordQuery::records(core::ChannelGroup group, const TimeRange& range,
                          const RecordVisit& visit) {
    ArchivedRecord record;
    // The time range becomes an id range through FrameKey::firstAt, with the end exclusive, and
    // rows arrive in id order.
    return pages(
        RecordPageSql, FrameKey::firstAt(range.from), FrameKey::firstAt(range.to),
        [&](Statement& page, int index) {
            // The kind is value 3 and the limit is value 4, after the two id bounds.
            page.bindInteger(index, static_cast<std::int64_t>(kindOf(group)));
            page.bindInteger(index + 1, PageRows);
        },
        [&](const Statement& row) {
            readRecord(row, record);
            return visit(record);
        });
}

bool RecordQuery::records(const TimeRange& range, const RecordVisit& visit) {
    ArchivedRecord record;
    return pages(
        AnyRecordPageSql, FrameKey::firstAt(range.from), FrameKey::firstAt(range.to),
        [&](Statement& page, int index) { page.bindInteger(index, PageRows); },
        [&](const Statement& row) {
            readRecord(row, record);
            return visit(record);
        });
}

bool RecordQuery::frames(const TimeRange& range, const std::optional<std::string>& station,
                         const FrameVisit& visit) {
    // This stays 0 and is never bound when no station is given.
    std::int64_t stationKey = 0;
    if (station) {
        const auto id = stationId(*station);
        if (!id) {
            // stationId leaves the message empty only when the callsign is unknown, so a failed
            // lookup keeps its own reason.
            if (m_errorString.empty()) {
                m_errorString = "the archive has no station of that callsign";
            }
            return false;
        }
        stationKey = *id;
    }
    ArchivedFrame frame;
    return pages(
        station ? StationFramePageSql : FramePageSql, FrameKey::firstAt(range.from),
        FrameKey::firstAt(range.to),
        [&](Statement& page, int index) {
            // With a station, the limit moves from value 3 to value 5.
            if (station) {
                page.bindInteger(index++, stationKey);
                page.bindInteger(index++, stationKey);
            }
            page.bindInteger(index, PageRows);
        },
        [&](const Statement& row) {
            frame.id = row.integer(0);
            frame.timeMs = row.integer(1);
            frame.bytes = row.bytes(2);
            return visit(frame);
        });
}

std::optional<std::int64_t> RecordQuery::stationId(const std::string& callsign) {
    // Cleared first, so an empty message after a nullopt means only that no station has this
    // callsign.
    m_errorString.clear();
    Statement* lookup = m_db.statement(StationIdSql);
    if (lookup == nullptr) {
        fail();
        return std::nullopt;
    }
    lookup->bindBytes(1, callsign);
    // No row means either no such callsign or a failed query; failed() tells them apart.
    if (!lookup->fetch()) {
        if (lookup->failed()) {
            fail();
        }
        return std::nullopt;
    }
    const std::int64_t id = lookup->integer(0);
    lookup->run();
    return id;
}

} // namespace vantorel::archive
