// SPDX-License-Identifier: GPL-3.0-or-later
// records --kind eps|radio|status --from T [--to T]: the records of a range as
// vantorel-decode writes them: --csv in the Write CSV File format (the other
// kinds in the same shape), --json as its JSON Lines, with the station
// timestamp text of each record's time and slots counted from 1.
#include "archive/record_query.h"
#include "archive_argument.h"
#include "commands.h"
#include "core/number_text.h"
#include "core/telemetry_record.h"
#include "core/utc_time.h"
#include "export/csv_writer.h"
#include "export/json_text.h"
#include "messages.h"

#include <algorithm>

namespace vantorel::archiver {
namespace {

std::string displayText(int channel, double value) {
    return core::ChannelCatalogue::format(channel) == core::DisplayFormat::TwoDecimals
               ? core::twoDecimalText(value)
               : core::plainDecimalText(value);
}

} // namespace

int runRecords(const ArchiverOptions& options, const archive::ArchiveLocation& location,
               Output& out) {
    const auto opened = openArchive(location, archive::Archive::Access::Read);
    if (!opened) {
        return Failure;
    }
    using core::ChannelCatalogue;
    const core::ChannelGroup group = options.kind;
    const int first = ChannelCatalogue::firstChannel(group);
    const int last = ChannelCatalogue::lastChannel(group);

    // A table's columns are as wide as their captions or a value, whichever
    // is wider, so rows go out as they come.
    std::vector<std::size_t> widths;
    std::string text;
    if (options.format == OutputFormat::Csv) {
        exports::appendCsvHeader(text, group);
    } else if (options.format == OutputFormat::Table) {
        text = "time (UTC)             ";
        for (int channel = first; channel <= last; ++channel) {
            const std::string_view caption = ChannelCatalogue::caption(channel);
            widths.push_back(std::max<std::size_t>(caption.size(), 9));
            text += "  " + std::string(widths.back() - caption.size(), ' ') + std::string(caption);
        }
        text += '\n';
    }
    out.write(text);

    int slot = 0;
    core::TelemetryRecord record;
    archive::RecordQuery query(*opened);
    const bool read = query.records(
        group, {options.from->time_since_epoch().count(), options.to->time_since_epoch().count()},
        [&](const archive::ArchivedRecord& archived) {
            record.timestamp = core::TimestampText(core::utcTimestampText(
                core::UtcMilliseconds{std::chrono::milliseconds{archived.timeMs}}));
            record.values = archived.values;
            text.clear();
            switch (options.format) {
            case OutputFormat::Csv:
                exports::appendCsvLine(text, group, record, '.');
                break;
            case OutputFormat::Json:
                exports::appendJsonLine(text, group, ++slot, record);
                break;
            case OutputFormat::Table:
                text = std::string(record.timestamp.view());
                for (int channel = first; channel <= last; ++channel) {
                    const std::string value =
                        displayText(channel, record.values[static_cast<std::size_t>(channel)]);
                    const std::size_t width = widths[static_cast<std::size_t>(channel - first)];
                    text += "  " +
                            std::string(width > value.size() ? width - value.size() : 0, ' ') +
                            value;
                }
                text += '\n';
                break;
            }
            out.write(text);
            return true;
        });
    if (!read) {
        writeError("cannot read the records: " + query.errorString());
        return Failure;
    }
    return Success;
}

} // namespace vantorel::archiver
