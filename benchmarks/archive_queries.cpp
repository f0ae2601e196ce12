// SPDX-License-Identifier: GPL-3.0-or-later
// archive_queries LOCATION...: the archive's reading speed, query by query,
// on an archive made by generate-archive (scripts/bench-archive queries).
//
//   trend      a channel over a range to 1000 buckets: ranges of a day, a
//              week, a month, a year and the whole archive, and ranges of
//              any length from an hour to all of it, anywhere in it
//   pass       every record of one pass (EPS, Radio and Status), for passes
//              picked anywhere in the archive
//
// For each: the median, the 90th percentile and the slowest of the queries,
// and the rows each read. The ranges come from a fixed seed, so two runs ask
// the same; a few queries first warm the caches, as a window in use has them.
#include "archive/archive.h"
#include "archive/archive_statistics.h"
#include "archive/pass_list.h"
#include "archive/record_query.h"
#include "archive/trend_query.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vantorel;
using Clock = std::chrono::steady_clock;

constexpr int Points = 1000;
constexpr int QueriesPerClass = 40;
constexpr int AnyRangeQueries = 200;
constexpr int PassQueries = 200;
// EPS and Radio channels of different kinds of values.
constexpr int Channels[] = {6, 4, 22, 27, 15};

struct Timing {
    std::vector<double> ms;
    std::int64_t rows = 0;
};

void report(const char* what, Timing timing) {
    std::sort(timing.ms.begin(), timing.ms.end());
    const auto at = [&](double fraction) {
        return timing
            .ms[static_cast<std::size_t>(fraction * static_cast<double>(timing.ms.size() - 1))];
    };
    std::printf("  %-34s median %7.2f ms   90%% %7.2f ms   slowest %7.2f ms   %8.0f rows a query\n",
                what, at(0.5), at(0.9), timing.ms.back(),
                static_cast<double>(timing.rows) / static_cast<double>(timing.ms.size()));
}

double elapsedMs(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool benchmark(const std::string& text) {
    const auto location = archive::ArchiveLocation::fromText(text);
    std::string error;
    auto opened = archive::Archive::open(*location, archive::Archive::Access::Read, error);
    if (!opened) {
        std::fprintf(stderr, "archive_queries: %s: %s\n", text.c_str(), error.c_str());
        return false;
    }
    archive::ArchiveStatistics statistics;
    if (!archive::readStatistics(*opened, statistics, error) || !statistics.firstTime) {
        std::fprintf(stderr, "archive_queries: %s holds no passes\n", text.c_str());
        return false;
    }
    const std::int64_t first = *statistics.firstTime;
    const std::int64_t end = *statistics.lastTime + 1;
    std::printf("%s: %lld frames, %lld passes\n", location->displayText().c_str(),
                static_cast<long long>(statistics.frames),
                static_cast<long long>(statistics.passes));

    std::mt19937_64 random(20250101);
    const auto uniform = [&](double low, double high) {
        return low + (high - low) * static_cast<double>(random() >> 11) / 9007199254740992.0;
    };
    archive::TrendQuery trend(*opened);
    std::vector<archive::TrendBucket> buckets;
    const auto timeTrend = [&](std::int64_t length, Timing& timing) {
        const auto from = static_cast<std::int64_t>(uniform(
            static_cast<double>(first), static_cast<double>(std::max(first, end - length))));
        const int channel = Channels[random() % std::size(Channels)];
        const auto start = Clock::now();
        if (!trend.read(channel, {from, from + length}, Points, buckets)) {
            std::fprintf(stderr, "archive_queries: %s\n", trend.errorString().c_str());
            return false;
        }
        timing.ms.push_back(elapsedMs(start));
        timing.rows += trend.rowsRead();
        return true;
    };

    Timing warmUp;
    for (int i = 0; i < 20; ++i) {
        if (!timeTrend(end - first, warmUp)) {
            return false;
        }
    }
    const std::int64_t day = 86'400'000;
    const struct {
        const char* name;
        std::int64_t length;
    } classes[] = {{"trend of a day", day},
                   {"trend of a week", 7 * day},
                   {"trend of a month", 30 * day},
                   {"trend of a year", 365 * day},
                   {"trend of everything", end - first}};
    for (const auto& rangeClass : classes) {
        Timing timing;
        for (int i = 0; i < QueriesPerClass; ++i) {
            if (!timeTrend(std::min(rangeClass.length, end - first), timing)) {
                return false;
            }
        }
        report(rangeClass.name, timing);
    }
    Timing anyRange;
    for (int i = 0; i < AnyRangeQueries; ++i) {
        const double hours =
            std::exp(uniform(0, std::log(static_cast<double>(end - first) / 3.6e6)));
        if (!timeTrend(static_cast<std::int64_t>(hours * 3.6e6), anyRange)) {
            return false;
        }
    }
    report("trend of any range (1 h to all)", anyRange);

    std::vector<archive::PassInfo> passes;
    if (!archive::PassList::read(*opened, {first, end}, std::nullopt, passes, error)) {
        std::fprintf(stderr, "archive_queries: %s\n", error.c_str());
        return false;
    }
    archive::RecordQuery records(*opened);
    Timing passTiming;
    for (int i = 0; i < PassQueries + 10; ++i) {
        const archive::PassInfo& pass = passes[random() % passes.size()];
        const auto start = Clock::now();
        std::int64_t rows = 0;
        if (!records.records({pass.firstTime, pass.lastTime + 1},
                             [&](const archive::ArchivedRecord&) {
                                 ++rows;
                                 return true;
                             })) {
            std::fprintf(stderr, "archive_queries: %s\n", records.errorString().c_str());
            return false;
        }
        if (i >= 10) {
            passTiming.ms.push_back(elapsedMs(start));
            passTiming.rows += rows;
        }
    }
    report("one pass's records", passTiming);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("Usage: archive_queries LOCATION...\n", stderr);
        return 2;
    }
    bool allWell = true;
    for (int i = 1; i < argc; ++i) {
        allWell = benchmark(argv[i]) && allWell;
    }
    return allWell ? 0 : 1;
}
