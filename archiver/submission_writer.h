// SPDX-License-Identifier: GPL-3.0-or-later
// Stores SiDS submissions in the archive for the server's many connections
// through one writer: every submission that arrives while a commit is under
// way goes into the next one, so a busy server commits many submissions
// together and each request still learns that its frame is durable before it
// is answered.
//
// A submission is a reception by its station (source) at its timestamp, with
// the station's position; the archive merges the same frame heard by several
// stations. A submission sent twice (a sender that retried after losing our
// answer) is the same reception and adds nothing. Each station is one source
// for the server's run, as a live session is one for its station.
#pragma once

#include "archive/archive.h"
#include "archive/archive_writer.h"
#include "core/sids_submission.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantorel::archiver {

class SubmissionWriter final {
public:
    explicit SubmissionWriter(archive::Archive& archive);
    // Stores what was handed over before it returns.
    ~SubmissionWriter();
    SubmissionWriter(const SubmissionWriter&) = delete;
    SubmissionWriter& operator=(const SubmissionWriter&) = delete;
    SubmissionWriter(SubmissionWriter&&) = delete;
    SubmissionWriter& operator=(SubmissionWriter&&) = delete;

    // Blocks until the submission is committed; false with error when the
    // archive could not take it (nothing of it is stored then). client names
    // the source of the submissions it is committed with.
    bool store(const core::SidsSubmission& submission, const std::string& client,
               std::string& error);

    // Commits made so far, for those who measure.
    std::int64_t commits() const;

private:
    struct Waiting;
    void run();
    void writeBatch(std::vector<Waiting*>& batch);

    // Used by the writing thread only.
    archive::ArchiveWriter m_writer;
    std::vector<std::uint8_t> m_bytes;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Waiting*> m_queue;
    bool m_stopping = false;
    std::int64_t m_commits = 0;
    std::thread m_thread;
};

} // namespace vantorel::archiver
