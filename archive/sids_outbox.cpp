// SPDX-License-Identifier: GPL-3.0-or-later
#include "sids_outbox.h"

#include "frame_key.h"

#include <algorithm>

namespace vantorel::archive {
namespace {

// Stored in sids_outbox.state; never renumber.
enum class EntryState : std::uint8_t { Waiting = 0, Sent = 1, Refused = 2 };

// A frame already queued for the server (by its archived frame) is left
// as it is.
constexpr std::string_view QueueSql =
    "INSERT INTO sids_outbox (server, station, time, frame, frame_id, state, attempts, due)"
    " VALUES (?, ?, ?, ?, ?, 0, 0, 0) ON CONFLICT DO NOTHING";
// A frame's first reception is in frame, every further one in reception. The
// frame ids of receptions lie within the dedup window of their times.
constexpr std::string_view QueueArchivedSql =
    "INSERT INTO sids_outbox (server, station, time, frame, frame_id, state, attempts, due)"
    " SELECT ?, ?, heard.time, heard.bytes, heard.id, 0, 0, 0 FROM ("
    "  SELECT f.id, f.time, f.bytes FROM frame AS f JOIN station AS s ON s.id = f.station_id"
    "  WHERE s.callsign = ? AND f.id >= ? AND f.id < ?"
    "  UNION ALL"
    "  SELECT f.id, r.time, f.bytes FROM reception AS r JOIN frame AS f ON f.id = r.frame_id"
    "  JOIN station AS s ON s.id = r.station_id"
    "  WHERE s.callsign = ? AND r.frame_id >= ? AND r.frame_id < ? AND r.time >= ? AND r.time < ?"
    " ) AS heard"
    " WHERE NOT EXISTS (SELECT 1 FROM sids_outbox AS o WHERE o.server = ? AND o.frame_id = "
    "heard.id)"
    " ORDER BY heard.time, heard.id";
// Counted before and after the insert in queueArchived(), in the same write transaction, so the
// difference is how many rows that insert added.
constexpr std::string_view CountOfServerSql = "SELECT count(*) FROM sids_outbox WHERE server = ?";
// Only Waiting entries (state 0), lowest id first and a single row, whatever their due time.
constexpr std::string_view NextSql =
    "SELECT id, station, time, frame, attempts, due FROM sids_outbox"
    " WHERE server = ? AND state = 0 ORDER BY id LIMIT 1";
// A sent entry keeps no answer; only a refusal (state 2) stores the server's.
constexpr std::string_view SentSql = "UPDATE sids_outbox SET state = 1, answer = NULL WHERE id = ?";
constexpr std::string_view RefusedSql = "UPDATE sids_outbox SET state = 2, answer = ? WHERE id = ?";
constexpr std::string_view RetrySql =
    "UPDATE sids_outbox SET attempts = attempts + 1, due = ? WHERE id = ?";
constexpr std::string_view AttemptsSql = "SELECT attempts FROM sids_outbox WHERE id = ?";
constexpr std::string_view CountsSql =
    "SELECT state, count(*) FROM sids_outbox WHERE server = ? GROUP BY state";

} // namespace

// Keeps references to the archive and its database, so both must outlive this object.
SidsOutbox::SidsOutbox(Archive& archive)
    : m_archive(archive)
    , m_db(archive.database()) {
}

// Copies the database's error before rolling back, so the message reported is that of the failing
// step.
bool SidsOutbox::fail() {
    m_errorString = m_db.errorString();
    m_db.rollback();
    return false;
}

// Worked values: 1 failure gives 1000 ms, 3 give 4000 ms, 9 give 256000 ms, and 10 or more give
// 512000 ms, which the minimum cuts to LongestBackoffMs; capping the shift also keeps it small
// however large the count.
std::int64_t SidsOutbox::backoffMs(int failedAttempts) {
    if (failedAttempts <= 0) {
        return 0;
    }
    // 2^9 s is past the longest wait already.
    const int doublings = std::min(failedAttempts - 1, 9);
    return std::min<std::int64_t>(std::int64_t{1000} << doublings, LongestBackoffMs);
}

// Opens and commits its own write transaction; no archived frame is known here, so frame_id is
// left NULL.
bool SidsOutbox::queue(std::string_view server, std::string_view station, std::int64_t timeMs,
                       std::span<const std::uint8_t> frame) {
    if (!m_db.ensureConnected() || !m_db.beginWrite()) {
        return fail();
    }
    if (!queueInTransaction(server, station, timeMs, frame, std::nullopt) || !m_db.commit()) {
        return fail();
    }
    return true;
}

// Reports a failure through errorString() only, without fail(), so the caller's transaction is
// neither rolled back nor committed here.
bool SidsOutbox::queueInTransaction(std::string_view server, std::string_view station,
                                    std::int64_t timeMs, std::span<const std::uint8_t> frame,
                                    std::optional<std::int64_t> frameId) {
    Statement* insert = m_db.statement(QueueSql);
    if (insert == nullptr) {
        m_errorString = m_db.errorString();
        return false;
    }
    insert->bindText(1, server);
    insert->bindBytes(2, station);
    insert->bindInteger(3, timeMs);
    insert->bindBytes(4, frame);
    if (frameId) {
        insert->bindInteger(5, *frameId);
    } else {
        insert->bindNull(5);
    }
    if (!insert->run()) {
        m_errorString = m_db.errorString();
        return false;
    }
    return true;
}

// added is the difference between the server's entry counts before and after one INSERT ... SELECT
// in a single transaction; it stays 0 on any failure.
bool SidsOutbox::queueArchived(std::string_view server, std::string_view station,
                               std::int64_t fromMs, std::int64_t toMs, std::int64_t& added) {
    added = 0;
    if (!m_db.ensureConnected() || !m_db.beginWrite()) {
        return fail();
    }
    const auto countOfServer = [&](std::int64_t& count) {
        Statement* statement = m_db.statement(CountOfServerSql);
        if (statement == nullptr) {
            return false;
        }
        statement->bindText(1, server);
        if (!statement->fetch()) {
            return false;
        }
        count = statement->integer(0);
        return statement->run();
    };
    std::int64_t before = 0;
    if (!countOfServer(before)) {
        return fail();
    }
    // Clamps a time into the range FrameKey takes, so a bound reaching below zero or past
    // EndOfTime still yields a key: fromMs 1000 with a 300000 ms window gives 0.
    const auto keyable = [](std::int64_t timeMs) {
        return std::clamp<std::int64_t>(timeMs, 0, FrameKey::EndOfTime - 1);
    };
    const std::int64_t window = m_archive.settings().dedupWindowMs;
    Statement* insert = m_db.statement(QueueArchivedSql);
    if (insert == nullptr) {
        return fail();
    }
    insert->bindText(1, server);
    insert->bindBytes(2, station);
    insert->bindBytes(3, station);
    // Frames this station heard first are picked by id alone, since the id keys the time of that
    // first reception.
    insert->bindInteger(4, FrameKey::firstAt(keyable(fromMs)));
    insert->bindInteger(5, FrameKey::firstAt(keyable(toMs)));
    insert->bindBytes(6, station);
    // A later reception's frame id keys the frame's first reception, which lies within the dedup
    // window of the reception's time, so the id range is widened by the window both ways and the
    // reception's own time (parameters 9 and 10) then keeps only [fromMs, toMs).
    insert->bindInteger(7, FrameKey::firstAt(keyable(fromMs - window)));
    insert->bindInteger(8, FrameKey::firstAt(keyable(toMs + window)));
    insert->bindInteger(9, fromMs);
    insert->bindInteger(10, toMs);
    // Leaves out frames already queued for this server, whether by queueArchived() or by
    // queueInTransaction() with a frame id.
    insert->bindText(11, server);
    std::int64_t after = 0;
    if (!insert->run() || !countOfServer(after) || !m_db.commit()) {
        return fail();
    }
    added = after - before;
    return true;
}

// Reads without opening a transaction; if the statement's final run fails, any entry already read
// is cleared, so the caller never gets a partial result.
bool SidsOutbox::next(std::string_view server, std::optional<OutboxEntry>& entry) {
    entry.reset();
    if (!m_db.ensureConnected()) {
        return fail();
    }
    Statement* statement = m_db.statement(NextSql);
    if (statement == nullptr) {
        return fail();
    }
    statement->bindText(1, server);
    if (statement->fetch()) {
        OutboxEntry found;
        found.id = statement->integer(0);
        found.station = statement->text(1);
        found.timeMs = statement->integer(2);
        const auto bytes = statement->bytes(3);
        found.frame.assign(bytes.begin(), bytes.end());
        found.attempts = static_cast<int>(statement->integer(4));
        found.dueMs = statement->integer(5);
        entry = std::move(found);
    }
    if (!statement->run()) {
        entry.reset();
        m_errorString = m_db.errorString();
        return false;
    }
    return true;
}

// Binding follows the statements it serves: with textFirst, text goes to 1 and first to 2 (answer,
// id); otherwise first goes to 1 and second to 2 unless negative, so markSent's -1 leaves its
// one-parameter update with the id alone.
bool SidsOutbox::run(std::string_view sql, std::int64_t first, std::int64_t second,
                     std::string_view text, bool textFirst) {
    if (!m_db.ensureConnected() || !m_db.beginWrite()) {
        return fail();
    }
    Statement* statement = m_db.statement(sql);
    if (statement == nullptr) {
        return fail();
    }
    if (textFirst) {
        statement->bindText(1, text);
        statement->bindInteger(2, first);
    } else {
        statement->bindInteger(1, first);
        if (second >= 0) {
            statement->bindInteger(2, second);
        }
    }
    if (!statement->run() || !m_db.commit()) {
        return fail();
    }
    return true;
}

bool SidsOutbox::markSent(std::int64_t id) {
    return run(SentSql, id, -1);
}

bool SidsOutbox::markRefused(std::int64_t id, std::string_view answer) {
    return run(RefusedSql, id, -1, answer, true);
}

// The attempts so far are read and this failure is added: an entry at 0 attempts becomes due at
// nowMs + 1000, one at 2 at nowMs + 4000. An unknown id reads as 0, and its update changes no row.
bool SidsOutbox::retryLater(std::int64_t id, std::int64_t nowMs) {
    Statement* attempts = m_db.statement(AttemptsSql);
    if (attempts == nullptr) {
        return fail();
    }
    attempts->bindInteger(1, id);
    int failed = 0;
    if (attempts->fetch()) {
        failed = static_cast<int>(attempts->integer(0));
    }
    if (!attempts->run()) {
        return fail();
    }
    return run(RetrySql, nowMs + backoffMs(failed + 1), id);
}

// A state with no rows keeps the zero set at the start; a state number outside the enum matches no
// case and is skipped.
bool SidsOutbox::counts(std::string_view server, OutboxCounts& counts) {
    counts = {};
    if (!m_db.ensureConnected()) {
        return fail();
    }
    Statement* statement = m_db.statement(CountsSql);
    if (statement == nullptr) {
        return fail();
    }
    statement->bindText(1, server);
    while (statement->fetch()) {
        const std::int64_t count = statement->integer(1);
        switch (static_cast<EntryState>(statement->integer(0))) {
        case EntryState::Waiting:
            counts.waiting = count;
            break;
        case EntryState::Sent:
            counts.sent = count;
            break;
        case EntryState::Refused:
            counts.refused = count;
            break;
        }
    }
    // The loop ends both when the rows run out and on an error; failed() tells the two apart.
    if (statement->failed()) {
        m_errorString = m_db.errorString();
        return false;
    }
    return true;
}

} // namespace vantorel::archive
