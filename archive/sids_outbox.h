// SPDX-License-Identifier: GPL-3.0-or-later
// The frames waiting to be shared with SiDS servers (core/sids_submission.h),
// kept in the archive so that none is lost when the program stops or a server
// is away for a while.
//
// A frame is queued once per server and sent in the order it was queued: the
// next entry for a server is always its oldest waiting one, so a frame never
// overtakes one that waits for a retry. A server that could not be reached or
// answered 5xx is tried again after 1 s, then 2, 4 … up to 300 s; a 4xx
// answer refuses the frame for good, and the server's answer is kept.
//
// Servers are named by their URL without a password: a password is the
// sender's to keep, never the archive's.
#pragma once

#include "archive.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::archive {

struct OutboxEntry {
    std::int64_t id = 0;
    std::string station;
    std::int64_t timeMs = 0;
    // As received over the air, KISS command byte first.
    std::vector<std::uint8_t> frame;
    int attempts = 0;
    // Not to be sent before this time.
    std::int64_t dueMs = 0;
};

struct OutboxCounts {
    std::int64_t sent = 0;
    std::int64_t waiting = 0;
    std::int64_t refused = 0;

    friend bool operator==(const OutboxCounts&, const OutboxCounts&) = default;
};

class SidsOutbox final {
public:
    // The longest wait between two attempts.
    static constexpr std::int64_t LongestBackoffMs = 300 * 1000;

    explicit SidsOutbox(Archive& archive);
    SidsOutbox(const SidsOutbox&) = delete;
    SidsOutbox& operator=(const SidsOutbox&) = delete;
    SidsOutbox(SidsOutbox&&) = delete;
    SidsOutbox& operator=(SidsOutbox&&) = delete;

    // A frame received live, for one server.
    bool queue(std::string_view server, std::string_view station, std::int64_t timeMs,
               std::span<const std::uint8_t> frame);
    // The same within a write transaction the caller opened and ends (a live
    // writer's commit), so that a frame is archived and queued together or
    // not at all. frameId: the archived frame, when known, so that
    // queueArchived() never queues it for the server again and a frame
    // written twice is queued once. Rolls nothing back: a failure is the
    // caller's to undo.
    bool queueInTransaction(std::string_view server, std::string_view station, std::int64_t timeMs,
                            std::span<const std::uint8_t> frame,
                            std::optional<std::int64_t> frameId);
    // The frames of [fromMs, toMs) that station received, as the archive holds
    // them, for one server; a frame queued for that server before is left
    // out. added: how many were queued now.
    bool queueArchived(std::string_view server, std::string_view station, std::int64_t fromMs,
                       std::int64_t toMs, std::int64_t& added);

    // The server's oldest waiting entry, due or not (dueMs says when), or
    // nothing when none waits. False with errorString() on a failure.
    bool next(std::string_view server, std::optional<OutboxEntry>& entry);
    bool markSent(std::int64_t id);
    // answer: the server's, one line.
    bool markRefused(std::int64_t id, std::string_view answer);
    // Another attempt, after the back-off of its attempts so far.
    bool retryLater(std::int64_t id, std::int64_t nowMs);

    bool counts(std::string_view server, OutboxCounts& counts);

    // The wait after the given number of failed attempts: 1 s, 2, 4 … 300 s.
    static std::int64_t backoffMs(int failedAttempts);

    const std::string& errorString() const { return m_errorString; }

private:
    bool run(std::string_view sql, std::int64_t first, std::int64_t second,
             std::string_view text = {}, bool textFirst = false);
    bool fail();

    Archive& m_archive;
    Database& m_db;
    std::string m_errorString;
};

} // namespace vantorel::archive
