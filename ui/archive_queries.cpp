// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive_queries.h"

#include "archive/archive.h"
#include "archive/kiss_export.h"

#include <algorithm>

namespace vantorel::ui {

ArchiveQueries::ArchiveQueries(archive::ArchiveLocation location, QObject* parent)
    : QObject(parent)
    , m_location(std::move(location))
    , m_worker(new QObject) {
    m_thread.setObjectName(QStringLiteral("archive queries"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

ArchiveQueries::~ArchiveQueries() {
    // Questions still queued are dropped: none is newest any more.
    for (std::atomic<int>& latest : m_latestTrend) {
        latest = -1;
    }
    m_latestPasses = -1;
    // The archive is closed on the thread that used it.
    QMetaObject::invokeMethod(
        m_worker, [this] { m_archive.reset(); }, Qt::QueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

template <typename Work>
void ArchiveQueries::post(Work work) {
    ++m_pending;
    QMetaObject::invokeMethod(m_worker, std::move(work), Qt::QueuedConnection);
}

void ArchiveQueries::finished() {
    if (--m_pending == 0) {
        emit idle();
    }
}

archive::Archive* ArchiveQueries::archiveOrNull(std::string& error) {
    if (!m_archive) {
        m_archive = archive::Archive::open(m_location, archive::Archive::Access::Read, error);
    }
    return m_archive.get();
}

void ArchiveQueries::fail(const std::string& what, const std::string& error) {
    const QString message = QString::fromStdString(what + ": " + error);
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            emit failed(message);
            finished();
        },
        Qt::QueuedConnection);
}

void ArchiveQueries::askTrend(const TrendRequest& request) {
    const int slot = std::clamp(request.slot, 0, MaxTrendSlots - 1);
    const int id = m_nextId++;
    m_latestTrend[static_cast<std::size_t>(slot)] = id;
    post([this, request, id, slot] {
        const auto isLatest = [this, id, slot] {
            return m_latestTrend[static_cast<std::size_t>(slot)] == id;
        };
        TrendAnswer answer;
        answer.request = request;
        std::string error;
        if (isLatest()) {
            archive::Archive* opened = archiveOrNull(error);
            if (opened == nullptr) {
                fail("cannot open the archive", error);
                return;
            }
            archive::TrendQuery query(*opened);
            if (!query.read(request.channel, request.range, std::max(1, request.points),
                            answer.buckets)) {
                fail("cannot read the trend", query.errorString());
                return;
            }
            answer.passGapMs = opened->settings().passGapMs;
        }
        QMetaObject::invokeMethod(
            this,
            [this, answer = std::move(answer), isLatest] {
                if (isLatest()) {
                    emit trendReady(answer);
                }
                finished();
            },
            Qt::QueuedConnection);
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
        std::string error;
        if (isLatest()) {
            archive::Archive* opened = archiveOrNull(error);
            if (opened == nullptr) {
                fail("cannot open the archive", error);
                return;
            }
            if (!archive::PassList::read(*opened, request.range, request.station, answer.passes,
                                         error)) {
                fail("cannot read the passes", error);
                return;
            }
            std::reverse(answer.passes.begin(), answer.passes.end());
            answer.violations.resize(answer.passes.size());
            archive::LimitCheck check(*opened, request.limits);
            for (std::size_t i = 0; i < answer.passes.size(); ++i) {
                if (!check.count(answer.passes[i], answer.violations[i])) {
                    fail("cannot count the values outside the limits", check.errorString());
                    return;
                }
            }
        }
        QMetaObject::invokeMethod(
            this,
            [this, answer = std::move(answer), isLatest] {
                if (isLatest()) {
                    emit passesReady(answer);
                }
                finished();
            },
            Qt::QueuedConnection);
    });
}

void ArchiveQueries::askLog(const archive::TimeRange& range, const QString& name) {
    post([this, range, name] {
        std::string error;
        archive::Archive* opened = archiveOrNull(error);
        if (opened == nullptr) {
            fail("cannot open the archive", error);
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
        QMetaObject::invokeMethod(
            this,
            [this, name, log] {
                emit logReady(name, log);
                finished();
            },
            Qt::QueuedConnection);
    });
}

} // namespace vantorel::ui
