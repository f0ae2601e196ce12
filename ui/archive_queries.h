// SPDX-License-Identifier: GPL-3.0-or-later
// The Archive window's questions to the archive, answered on a thread of
// their own so the window never waits for the database: the passes of a
// range with their values outside the limits, and up to four channels'
// trends. The archive is opened on that thread on the first question.
//
// The window asks again whenever the user zooms, drags or filters; only the
// newest question of each kind (the trend of every chart, the pass list)
// matters. The charts' channels are one question, read in one pass over the
// archive's rows and answered together, so the charts are drawn once. A
// question that a newer one of its kind overtook before it started is never
// run, and an answer that arrives after a newer question was asked is
// dropped, so a burst of wheel turns runs at most the question in hand and
// the last one.
#pragma once

#include "archive/archive_location.h"
#include "archive/limit_check.h"
#include "archive/pass_list.h"
#include "archive/trend_query.h"
#include "core/channel_limits.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantorel::ui {

inline constexpr int MaxTrendSlots = 4;

struct TrendRequest {
    int slot = 0;
    int channel = 0;
    archive::TimeRange range;
    int points = 0;
};

struct TrendAnswer {
    TrendRequest request;
    std::vector<archive::TrendBucket> buckets;
    // The gap between frames that starts a new pass in this archive.
    std::int64_t passGapMs = 0;
};

struct PassesRequest {
    archive::TimeRange range;
    std::optional<std::string> station;
    core::ChannelLimits limits;
};

struct PassesAnswer {
    // Newest first.
    std::vector<archive::PassInfo> passes;
    std::vector<archive::ViolationCount> violations;
};

class ArchiveQueries final : public QObject {
    Q_OBJECT

public:
    explicit ArchiveQueries(archive::ArchiveLocation location, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ArchiveQueries)
    ~ArchiveQueries() override;

    const archive::ArchiveLocation& location() const { return m_location; }

    // One request per chart, all over the same range and points.
    void askTrends(const std::vector<TrendRequest>& requests);
    void askPasses(const PassesRequest& request);
    // The frames of the range as a KISS log, answered by logReady.
    void askLog(const archive::TimeRange& range, const QString& name);

    // Questions asked and not yet answered (or dropped).
    int pending() const { return m_pending; }

signals:
    void trendReady(const vantorel::ui::TrendAnswer& answer);
    void passesReady(const vantorel::ui::PassesAnswer& answer);
    void logReady(const QString& name, const QByteArray& log);
    // The archive could not be opened or read.
    void failed(const QString& message);
    // Every question asked has been answered or dropped.
    void idle();

private:
    // On the worker thread: the archive, opened on first use; nullptr after
    // telling failed.
    archive::Archive* openedArchive();
    template <typename Work>
    void post(Work work);
    // From the worker thread: deliver runs on the window's, and the
    // question counts as answered.
    template <typename Deliver>
    void reply(Deliver deliver);
    void finished();
    void fail(const std::string& what, const std::string& error);

    archive::ArchiveLocation m_location;
    QThread m_thread;
    QObject* m_worker;
    std::unique_ptr<archive::Archive> m_archive;
    // The newest question of the trend, and of the pass list.
    std::atomic<int> m_latestTrend = 0;
    std::atomic<int> m_latestPasses = 0;
    int m_nextId = 1;
    int m_pending = 0;
};

} // namespace vantorel::ui
