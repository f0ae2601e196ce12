// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive_queries.h"

#include "archive/archive.h"
#include "archive/kiss_export.h"

#include <algorithm>

namespace vantorel::ui {

// The worker is created without a parent because moveToThread cannot move an object that has one.
// Every lambda posted to it runs on m_thread, which is started here and stays up until the
// destructor.
ArchiveQueries::ArchiveQueries(archive::ArchiveLocation location, QObject* parent)
    : QObject(parent)
    , m_location(std::move(location))
    , m_worker(new QObject) {
    m_thread.setObjectName(QStringLiteral("archive queries"));
    m_worker->moveToThread(&m_thread);
    // The worker is deleted by the thread once its event loop ends, during the destructor's wait.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

// Setting both ids to -1 makes isLatest false for every queued trend or pass question, so they
// skip the database. A queued askLog has no id and still runs.
ArchiveQueries::~ArchiveQueries() {
    // Questions still queued are dropped: none is newest any more.
    m_latestTrend = -1;
    m_latestPasses = -1;
    // The archive is closed on the thread that used it.
    QMetaObject::invokeMethod(
        m_worker, [this] { m_archive.reset(); }, Qt::QueuedConnection);
    // wait blocks until the worker thread has stopped, so no worker code is still running when the
    // members are destroyed.
    m_thread.quit();
    m_thread.wait();
}

// Runs on the window's thread. Every posted question ends in exactly one reply, either an answer
// or fail, so each increment here is matched by one finished call.
template <typename Work>
void ArchiveQueries::post(Work work) {
    ++m_pending;
    QMetaObject::invokeMethod(m_worker, std::move(work), Qt::QueuedConnection);
}

// Runs on this object's thread from inside a reply, so m_pending is only touched there and by
// post.
void ArchiveQueries::finished() {
    if (--m_pending == 0) {
        emit idle();
    }
}

// If opening fails, m_archive stays null, so the next question tries to open it again and reports
// its own failure.
archive::Archive* ArchiveQueries::openedArchive() {
    if (!m_archive) {
        std::string error;
        m_archive = archive::Archive::open(m_location, archive::Archive::Access::Read, error);
        if (!m_archive) {
            fail("cannot open the archive", error);
        }
    }
    return m_archive.get();
}

template <typename Deliver>
void ArchiveQueries::reply(Deliver deliver) {
    // A queued call on this runs the lambda on the thread that owns this object, not on the worker
    // thread.
    QMetaObject::invokeMethod(
        this,
        [this, deliver = std::move(deliver)] {
            deliver();
            finished();
        },
        Qt::QueuedConnection);
}

// For example, this produces "cannot open the archive: " followed by the archive's error text.
void ArchiveQueries::fail(const std::string& what, const std::string& error) {
    const QString message = QString::fromStdString(what + ": " + error);
    reply([this, message] { emit failed(message); });
}

void ArchiveQueries::askTrends(const std::vector<TrendRequest>& requests) {
    // An empty request posts nothing, so m_pending and idle are left untouched.
    if (requests.empty()) {
        return;
    }
    // Ids come from one counter shared with askPasses, so a newer question always has a larger id.
    // The atomic m_latestTrend is what the worker thread compares against.
    const int id = m_nextId++;
    m_latestTrend = id;
    post([this, requests, id] {
        const auto isLatest = [this, id] {
            return m_latestTrend == id;
        };
        std::vector<TrendAnswer> answers;
        // An overtaken question skips the read. Its reply still runs, emits nothing, and counts as
        // finished.
        if (isLatest()) {
            archive::Archive* opened = openedArchive();
            if (opened == nullptr) {
                return;
            }
            std::vector<int> channels;
            for (const TrendRequest& request : requests) {
                channels.push_back(request.channel);
            }
            std::vector<std::vector<archive::TrendBucket>> buckets;
            archive::TrendQuery query(*opened);
            // All channels are read in one query, using the range and points of the first request.
            // Points below 1 are raised to 1. The buckets come back in the same order as channels.
            if (!query.read(channels, requests.front().range, std::max(1, requests.front().points),
                            buckets)) {
                fail("cannot read the trend", query.errorString());
                return;
            }
            for (std::size_t i = 0; i < requests.size(); ++i) {
                answers.push_back(
                    {requests[i], std::move(buckets[i]), opened->settings().passGapMs});
            }
        }
        reply([this, answers = std::move(answers), isLatest] {
            // Checked again on delivery, so an answer is dropped if a newer trend question was
            // asked while this one was being read.
            if (isLatest()) {
                for (const TrendAnswer& answer : answers) {
                    emit trendReady(answer);
                }
            }
        });
    });
}

void ArchiveQueries::askPasses(const PassesRequest& request) {
    const int id = m_nextId++;
    m_latestPasses = id;
    post([this, request, id] {
        const auto isLatest = [this, id] {
            return m_latestPasses == id;
        };
        PassesAnswer answer;
        if (isLatest()) {
            archive::Archive* opened = openedArchive();
            if (opened == nullptr) {
                return;
            }
            std::string error;
            if (!archive::PassList::read(*opened, request.range, request.station, answer.passes,
                                         error)) {
                fail("cannot read the passes", error);
                return;
            }
            // Reversed to give the newest-first order that PassesAnswer states.
            std::reverse(answer.passes.begin(), answer.passes.end());
            // There is one violation count per pass, at the same index. If counting fails for any
            // pass, the whole answer is abandoned.
            answer.violations.resize(answer.passes.size());
            archive::LimitCheck check(*opened, request.limits);
            for (std::size_t i = 0; i < answer.passes.size(); ++i) {
                if (!check.count(answer.passes[i], answer.violations[i])) {
                    fail("cannot count the values outside the limits", check.errorString());
                    return;
                }
            }
        }
        reply([this, answer = std::move(answer), isLatest] {
            if (isLatest()) {
                emit passesReady(answer);
            }
        });
    });
}

void ArchiveQueries::askLog(const archive::TimeRange& range, const QString& name) {
    // Logs carry no id, so every log asked for is built and delivered. The whole log is gathered
    // in memory before the reply.
    post([this, range, name] {
        archive::Archive* opened = openedArchive();
        if (opened == nullptr) {
            return;
        }
        QByteArray log;
        archive::KissExport exporter(*opened);
        if (!exporter.write(range, std::nullopt, [&](std::string_view bytes) {
                log.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
                return true;
            })) {
            fail("cannot read the frames", exporter.errorString());
            return;
        }
        reply([this, name, log] { emit logReady(name, log); });
    });
}

} // namespace vantorel::ui
