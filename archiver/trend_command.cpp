// SPDX-License-Identifier: GPL-3.0-or-later
// trend CHANNEL --from T [--to T] [--points N]: the channel in N buckets of
// equal length, each with its first and last time, count, min, mean and max;
// buckets without records (between passes) are left out.
#include "archive/trend_query.h"
#include "archive_argument.h"
#include "commands.h"
#include "core/number_text.h"
#include "core/utc_time.h"
#include "export/json_text.h"
#include "messages.h"

namespace vantorel::archiver {
namespace {

// Wraps a bucket's millisecond count since the epoch so the UTC text formatters can take it.
core::UtcMilliseconds utc(std::int64_t ms) {
    return core::UtcMilliseconds{std::chrono::milliseconds{ms}};
}

std::string tableText(int channel, int points, const std::vector<archive::TrendBucket>& buckets) {
    using core::ChannelCatalogue;
    const std::string unit(ChannelCatalogue::unit(channel));
    // A unit of a single blank means the channel has no unit, and the headings get no parenthesis;
    // a unit "V" gives "min (V)".
    const std::string inUnit = unit == " " ? "" : " (" + unit + ")";
    // Buckets without records are absent, so the heading sets the buckets returned against those
    // asked for, as in "730 of 1000 buckets hold records".
    std::string text = std::string(ChannelCatalogue::caption(channel)) + inUnit + ", channel " +
                       std::to_string(channel) + ": " + std::to_string(buckets.size()) + " of " +
                       std::to_string(points) + " buckets hold records\n";
    // The count and value columns are right-aligned; the two time columns keep the default
    // alignment.
    TextTable table({{"first"},
                     {"last"},
                     {"count", Align::Right},
                     {"min" + inUnit, Align::Right},
                     {"mean" + inUnit, Align::Right},
                     {"max" + inUnit, Align::Right}});
    for (const archive::TrendBucket& bucket : buckets) {
        table.addRow({core::utcTimestampText(utc(bucket.firstTime)),
                      core::utcTimestampText(utc(bucket.lastTime)), groupedNumber(bucket.count),
                      tableDecimal(bucket.min), tableDecimal(bucket.mean),
                      tableDecimal(bucket.max)});
    }
    return text + table.text();
}

} // namespace

int runTrend(const ArchiverOptions& options, const archive::ArchiveLocation& location,
             Output& out) {
    const auto opened = openArchive(location, archive::Archive::Access::Read);
    if (!opened) {
        return Failure;
    }
    // Both options.from and options.to are dereferenced without a check, so they must hold times
    // before runTrend is called; to is the exclusive end that parseTimeArgument returns for
    // RangeEnd::To.
    const archive::TimeRange range{options.from->time_since_epoch().count(),
                                   options.to->time_since_epoch().count()};
    archive::TrendQuery query(*opened);
    std::vector<archive::TrendBucket> buckets;
    // On a failed read, only the error goes out, and out receives nothing.
    if (!query.read(options.channel, range, options.points, buckets)) {
        writeError("cannot read the trend: " + query.errorString());
        return Failure;
    }
    std::string text;
    // The whole answer is built in one string and written once at the end.
    switch (options.format) {
    case OutputFormat::Table:
        text = tableText(options.channel, options.points, buckets);
        break;
    case OutputFormat::Csv:
        // The CSV gives ISO times, the bare count and plain decimals, where the table uses
        // timestamp text, grouped counts and table decimals.
        for (const char* heading : {"first", "last", "count", "min", "mean", "max"}) {
            appendCsvField(text, heading);
        }
        text += CsvLineEnd;
        for (const archive::TrendBucket& bucket : buckets) {
            appendCsvField(text, core::utcIsoText(utc(bucket.firstTime)));
            appendCsvField(text, core::utcIsoText(utc(bucket.lastTime)));
            appendCsvField(text, std::to_string(bucket.count));
            appendCsvField(text, core::plainDecimalText(bucket.min));
            appendCsvField(text, core::plainDecimalText(bucket.mean));
            appendCsvField(text, core::plainDecimalText(bucket.max));
            text += CsvLineEnd;
        }
        break;
    case OutputFormat::Json:
        // One JSON object per line, with no enclosing array; the three values go through
        // appendJsonNumber.
        for (const archive::TrendBucket& bucket : buckets) {
            text += "{\"first\":\"" + core::utcIsoText(utc(bucket.firstTime)) + "\",\"last\":\"" +
                    core::utcIsoText(utc(bucket.lastTime)) +
                    "\",\"count\":" + std::to_string(bucket.count) + ",\"min\":";
            exports::appendJsonNumber(text, bucket.min);
            text += ",\"mean\":";
            exports::appendJsonNumber(text, bucket.mean);
            text += ",\"max\":";
            exports::appendJsonNumber(text, bucket.max);
            text += "}\n";
        }
        break;
    }
    // With no buckets, the table still has its heading line, the CSV has only its header and the
    // JSON is empty, and the result is still Success.
    out.write(text);
    return Success;
}

} // namespace vantorel::archiver
