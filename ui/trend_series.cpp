// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend_series.h"

#include <cmath>
#include <limits>

namespace vantorel::ui {
namespace {

// The bucket's key in seconds: adding the two millisecond times and dividing by 2000 gives their
// midpoint in seconds, so firstTime 10000 and lastTime 14000 give 12.0.
double keyOf(const archive::TrendBucket& bucket) {
    return (static_cast<double>(bucket.firstTime) + static_cast<double>(bucket.lastTime)) / 2000.0;
}

} // namespace

TrendSeries trendSeries(std::span<const archive::TrendBucket> buckets, std::int64_t passGapMs) {
    TrendSeries series;
    // Each bucket adds its own point and at most one break before it, so n buckets never need more
    // than 2n entries per column.
    const auto reserve = static_cast<qsizetype>(buckets.size() * 2);
    for (QVector<double>* column : {&series.keys, &series.min, &series.mean, &series.max}) {
        column->reserve(reserve);
    }
    // A break puts NaN in all three value columns at one key, so the chart draws no line or band
    // across it.
    constexpr double Break = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        const archive::TrendBucket& bucket = buckets[i];
        // A break needs both conditions: the index skip shows at least one bucket without records
        // between them, and the time between exceeds passGapMs. For example, indices 4 and 7,
        // lastTime 100000, firstTime 400000 and passGapMs 60000 give a break keyed at 250.0 s.
        // Consecutive indices never break, however far apart their times are, and the first bucket
        // never gets a break.
        if (i > 0 && bucket.index - buckets[i - 1].index > 1 &&
            bucket.firstTime - buckets[i - 1].lastTime > passGapMs) {
            // Between the two buckets, so the break sorts in its place.
            series.keys.push_back((static_cast<double>(buckets[i - 1].lastTime) +
                                   static_cast<double>(bucket.firstTime)) /
                                  2000.0);
            series.min.push_back(Break);
            series.mean.push_back(Break);
            series.max.push_back(Break);
        }
        series.keys.push_back(keyOf(bucket));
        series.min.push_back(bucket.min);
        series.mean.push_back(bucket.mean);
        series.max.push_back(bucket.max);
    }
    return series;
}

// The distance is zero when key lies within a bucket's span in seconds, else the gap to its nearer
// end. Because the test is <=, a bucket exactly maxDistance away is accepted and a tie goes to the
// later bucket. The first bucket containing key ends the search. Empty input gives -1.
int nearestBucket(std::span<const archive::TrendBucket> buckets, double key, double maxDistance) {
    int nearest = -1;
    double best = maxDistance;
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        const double first = static_cast<double>(buckets[i].firstTime) / 1000.0;
        const double last = static_cast<double>(buckets[i].lastTime) / 1000.0;
        const double distance = key < first ? first - key : key > last ? key - last : 0.0;
        if (distance <= best) {
            best = distance;
            nearest = static_cast<int>(i);
            if (distance == 0.0) {
                break;
            }
        }
    }
    return nearest;
}

} // namespace vantorel::ui
