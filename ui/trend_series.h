// SPDX-License-Identifier: GPL-3.0-or-later
// A trend's buckets as the chart draws them: each at the middle of the time
// its records span (seconds since 1970, UTC, the chart's time axis), with a
// break (a NaN point) between two buckets where at least one bucket without
// records lies between them and more than a pass gap lies between the one's
// last record and the other's first: no line or band is drawn across the
// time between passes. Within a pass the buckets join even where some hold
// no record, as they do when one bucket is finer than the frames; and where
// every bucket holds several passes (a year in a few hundred pixels) the
// band goes on unbroken.
#pragma once

#include "archive/trend_query.h"

#include <QVector>

#include <cstdint>
#include <span>

namespace vantorel::ui {

struct TrendSeries {
    QVector<double> keys;
    QVector<double> min;
    QVector<double> mean;
    QVector<double> max;
};

TrendSeries trendSeries(std::span<const archive::TrendBucket> buckets, std::int64_t passGapMs);

// The bucket whose time is nearest to key (seconds), within maxDistance
// seconds; -1 when none is.
int nearestBucket(std::span<const archive::TrendBucket> buckets, double key, double maxDistance);

} // namespace vantorel::ui
