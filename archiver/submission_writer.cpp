// SPDX-License-Identifier: GPL-3.0-or-later
#include "submission_writer.h"

#include <semaphore>

namespace vantorel::archiver {
namespace {

// Each station that submits gets one source for the server's run, named by
// the client address it first came from: a source belongs to one station.
archive::SourceDescription sourceOfSubmissions() {
    archive::SourceDescription source;
    source.kind = archive::SourceKind::Submission;
    return source;
}

} // namespace

// Each request waits on a wake of its own: one shared condition would wake
// every waiting connection thread at each commit, and each would then queue
// for the writer's mutex before it could answer.
struct SubmissionWriter::Waiting {
    Waiting(const core::SidsSubmission& what, const std::string& from)
        : submission(&what)
        , client(&from) {}

    const core::SidsSubmission* submission;
    const std::string* client;
    bool stored = false;
    std::string error;
    std::binary_semaphore done{0};
};

SubmissionWriter::SubmissionWriter(archive::Archive& archive)
    : m_writer(archive, sourceOfSubmissions(), archive::ArchiveWriter::Mode::Live)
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
    Waiting waiting(submission, client);
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping) {
            error = "the server is stopping";
            return false;
        }
        m_queue.push_back(&waiting);
    }
    m_wake.notify_one();
    waiting.done.acquire();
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
        // A waiter may be gone as soon as it is released.
        for (Waiting* waiting : batch) {
            waiting->done.release();
        }
        batch.clear();
        lock.lock();
    }
}

void SubmissionWriter::writeBatch(std::vector<Waiting*>& batch) {
    // One transaction for the whole batch, whatever the stations in it: a
    // commit is the dear part of a submission.
    for (const Waiting* waiting : batch) {
        const core::SidsSubmission& submission = *waiting->submission;
        m_writer.selectStation(submission.source, *waiting->client);
        m_writer.setStationPosition(submission.position);
        // A frame over the air has no KISS command byte; the archive keeps
        // the data command's.
        m_bytes.assign(1, 0);
        m_bytes.insert(m_bytes.end(), submission.frame.begin(), submission.frame.end());
        m_writer.append(m_bytes, submission.time.time_since_epoch().count());
    }
    const bool ok = m_writer.commit();
    if (!ok) {
        // The senders learn that it failed and send again: keep nothing of it.
        m_writer.abandon();
    }
    for (Waiting* waiting : batch) {
        waiting->stored = ok;
        if (!ok) {
            waiting->error = m_writer.errorString();
        }
    }
    const std::lock_guard lock(m_mutex);
    ++m_commits;
}

} // namespace vantorel::archiver
