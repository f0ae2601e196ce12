// SPDX-License-Identifier: GPL-3.0-or-later
#include "submission_writer.h"

#include "archive/archive_writer.h"

#include <map>
#include <set>

namespace vantorel::archiver {

struct SubmissionWriter::Waiting {
    const core::SidsSubmission* submission;
    const std::string* client;
    bool done = false;
    bool stored = false;
    std::string error;
};

SubmissionWriter::SubmissionWriter(archive::Archive& archive)
    : m_archive(archive)
    , m_thread([this] { run(); }) {
}

SubmissionWriter::~SubmissionWriter() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool SubmissionWriter::store(const core::SidsSubmission& submission, const std::string& client,
                             std::string& error) {
    Waiting waiting{&submission, &client, false, false, {}};
    std::unique_lock lock(m_mutex);
    if (m_stopping) {
        error = "the server is stopping";
        return false;
    }
    m_queue.push_back(&waiting);
    m_wake.notify_one();
    m_stored.wait(lock, [&] { return waiting.done; });
    error = std::move(waiting.error);
    return waiting.stored;
}

std::int64_t SubmissionWriter::commits() const {
    const std::lock_guard lock(m_mutex);
    return m_commits;
}

void SubmissionWriter::run() {
    std::vector<Waiting*> batch;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty()) {
            return;
        }
        batch.swap(m_queue);
        lock.unlock();
        writeBatch(batch);
        lock.lock();
        for (Waiting* waiting : batch) {
            waiting->done = true;
        }
        batch.clear();
        m_stored.notify_all();
    }
}

void SubmissionWriter::writeBatch(std::vector<Waiting*>& batch) {
    // A writer serves one station; each station's share of the batch is one
    // transaction.
    std::map<std::string, std::vector<Waiting*>> byStation;
    for (Waiting* waiting : batch) {
        byStation[waiting->submission->source].push_back(waiting);
    }
    std::int64_t commits = 0;
    std::vector<std::uint8_t> bytes;
    for (auto& [station, submissions] : byStation) {
        const core::SidsSubmission& last = *submissions.back()->submission;
        archive::SourceDescription source;
        source.kind = archive::SourceKind::Submission;
        source.name = *submissions.front()->client;
        source.station = station;
        archive::ArchiveWriter writer(m_archive, std::move(source),
                                      archive::ArchiveWriter::Mode::Batch);
        writer.setStationPosition(last.position);
        // The same reception twice in one batch: within one source it would
        // count as two.
        std::set<std::pair<std::int64_t, std::vector<std::uint8_t>>> seenFrames;
        bool ok = true;
        for (const Waiting* waiting : submissions) {
            const core::SidsSubmission& submission = *waiting->submission;
            const std::int64_t timeMs = submission.time.time_since_epoch().count();
            if (!seenFrames.emplace(timeMs, submission.frame).second) {
                continue;
            }
            // A frame over the air has no KISS command byte; the archive keeps
            // the data command's.
            bytes.assign(1, 0);
            bytes.insert(bytes.end(), submission.frame.begin(), submission.frame.end());
            if (!writer.append(bytes, timeMs)) {
                ok = false;
                break;
            }
        }
        ok = ok && writer.commit();
        ++commits;
        for (Waiting* waiting : submissions) {
            waiting->stored = ok;
            if (!ok) {
                waiting->error = writer.errorString();
            }
        }
    }
    const std::lock_guard lock(m_mutex);
    m_commits += commits;
}

} // namespace vantorel::archiver
