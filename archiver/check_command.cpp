// SPDX-License-Identifier: GPL-3.0-or-later
// check --from T [--to T] [--limits FILE]: every value of the range outside
// the operator's limits, one line each (time, channel, value, the limit it
// crossed), oldest first. The exit status is 1 when any value crossed a red
// limit, so a station can run it from cron or a monitoring system.
#include "archive/limit_check.h"
#include "archive_argument.h"
#include "commands.h"
#include "core/number_text.h"
#include "core/utc_time.h"
#include "export/json_text.h"
#include "limits_argument.h"
#include "messages.h"

namespace vantorel::archiver {
namespace {

// Wraps a count of milliseconds since the epoch as a UtcMilliseconds, so a violation's raw time
// can go through the core UTC text functions.
core::UtcMilliseconds utc(std::int64_t ms) {
    return core::UtcMilliseconds{std::chrono::milliseconds{ms}};
}

// Any level other than Red is named "yellow".
std::string_view levelName(core::LimitLevel level) {
    return level == core::LimitLevel::Red ? "red" : "yellow";
}

// The table's channel column: the channel number, one space, then its caption from the catalogue.
std::string channelText(int channel) {
    return std::to_string(channel) + " " + std::string(core::ChannelCatalogue::caption(channel));
}

// The value as tableDecimal writes it, followed by a space and the channel's unit. A unit that is
// exactly one space is left off, so such a value stands alone.
std::string valueText(const archive::Violation& violation) {
    std::string text = tableDecimal(violation.value);
    if (const std::string_view unit = core::ChannelCatalogue::unit(violation.channel);
        unit != " ") {
        text += ' ';
        text += unit;
    }
    return text;
}

// Writes one CSV record whose seven fields follow the heading row that runCheck writes. Numbers go
// through plainDecimalText rather than the table's formatting, and the record ends with
// CsvLineEnd.
void appendCsvLine(std::string& out, const archive::Violation& violation) {
    appendCsvField(out, core::utcIsoText(utc(violation.timeMs)));
    appendCsvField(out, std::to_string(violation.channel));
    appendCsvField(out, core::ChannelCatalogue::caption(violation.channel));
    appendCsvField(out, core::plainDecimalText(violation.value));
    appendCsvField(out, levelName(violation.crossing.level));
    appendCsvField(out, core::limitKeyName(violation.crossing.key));
    appendCsvField(out, core::plainDecimalText(violation.crossing.threshold));
    out += CsvLineEnd;
}

// Writes one JSON Lines object per violation, with its keys in the same order as the CSV fields.
// Caption, level and limit name are escaped by appendJsonString, and the numbers go through
// appendJsonNumber.
void appendJsonLine(std::string& out, const archive::Violation& violation) {
    out += "{\"time\":\"" + core::utcIsoText(utc(violation.timeMs)) + "\"";
    out += ",\"channel\":" + std::to_string(violation.channel) + ",\"caption\":";
    exports::appendJsonString(out, core::ChannelCatalogue::caption(violation.channel));
    out += ",\"value\":";
    exports::appendJsonNumber(out, violation.value);
    out += ",\"level\":";
    exports::appendJsonString(out, levelName(violation.crossing.level));
    out += ",\"limit\":";
    exports::appendJsonString(out, core::limitKeyName(violation.crossing.key));
    out += ",\"threshold\":";
    exports::appendJsonNumber(out, violation.crossing.threshold);
    out += "}\n";
}

} // namespace

// Status is Failure when the limits cannot be loaded, the archive cannot be opened or the records
// cannot be read. It is also Failure when at least one value crossed a red limit, while yellow
// crossings alone still give Success.
int runCheck(const ArchiverOptions& options, const archive::ArchiveLocation& location,
             Output& out) {
    // With MissingLimits::Refused, an empty result ends the command before the archive is opened.
    const auto limits = loadLimits(options, MissingLimits::Refused);
    if (!limits) {
        return Failure;
    }
    const auto opened = openArchive(location, archive::Archive::Access::Read);
    if (!opened) {
        return Failure;
    }
    // Only filled when the format is Table; for CSV and JSON each violation goes straight into
    // text.
    TextTable table({{"time"}, {"channel"}, {"value", Align::Right}, {"limit"}, {"level"}});
    std::string text;
    // The heading row is written before any violation is read, so a CSV run over a range with no
    // violations still prints the heading.
    if (options.format == OutputFormat::Csv) {
        for (const char* heading :
             {"time", "channel", "caption", "value", "level", "limit", "threshold"}) {
            appendCsvField(text, heading);
        }
        text += CsvLineEnd;
    }
    std::int64_t yellow = 0;
    std::int64_t red = 0;
    archive::LimitCheck check(*opened, *limits);
    // from and to are both set here, because parseCommandLine requires --from for check and fills
    // in --to. They go in as millisecond counts, and to is the first millisecond after the range.
    const bool read = check.violations(
        {options.from->time_since_epoch().count(), options.to->time_since_epoch().count()},
        [&](const archive::Violation& violation) {
            // Both counters are kept whatever the format; they decide the table summary and the
            // exit status.
            ++(violation.crossing.level == core::LimitLevel::Red ? red : yellow);
            switch (options.format) {
            case OutputFormat::Table:
                table.addRow({core::utcTimestampText(utc(violation.timeMs)),
                              channelText(violation.channel), valueText(violation),
                              core::crossingText(violation.crossing),
                              std::string(levelName(violation.crossing.level))});
                break;
            case OutputFormat::Csv:
                appendCsvLine(text, violation);
                break;
            case OutputFormat::Json:
                appendJsonLine(text, violation);
                break;
            }
            // Returning true lets the check continue, so every violation in the range is reported.
            return true;
        });
    // On a read failure the collected text is dropped and nothing goes to out, so output is never
    // a partial list.
    if (!read) {
        writeError("cannot read the records: " + check.errorString());
        return Failure;
    }
    // The table output is replaced by a summary. For example, 2 red and 3 yellow crossings give
    // the table followed by "2 red, 3 yellow", and none at all gives the single "no value" line.
    if (options.format == OutputFormat::Table) {
        text = red + yellow == 0 ? "no value outside its limits\n"
                                 : table.text() + groupedNumber(red) + " red, " +
                                       groupedNumber(yellow) + " yellow\n";
    }
    out.write(text);
    return red > 0 ? Failure : Success;
}

} // namespace vantorel::archiver
