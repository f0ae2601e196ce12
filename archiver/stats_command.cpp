// SPDX-License-Identifier: GPL-3.0-or-later
// stats: what the archive holds, and what it takes on disk.
#include "archive/archive_statistics.h"
#include "archive_argument.h"
#include "commands.h"
#include "core/number_text.h"
#include "core/utc_time.h"
#include "export/json_text.h"
#include "messages.h"

#include <cmath>
#include <tuple>
#include <utility>

namespace vantorel::archiver {
namespace {

// Turns an archive time in milliseconds since the epoch into a UTC time point for the text
// helpers.
core::UtcMilliseconds utc(std::int64_t ms) {
    return core::UtcMilliseconds{std::chrono::milliseconds{ms}};
}

// name is used by the table and CSV, key by JSON; value is exact, for CSV and JSON, and shown is
// for the table.
struct Line {
    // As the table and CSV name it, and as JSON's key.
    std::string name;
    std::string key;
    // Exactly, for CSV and JSON, and for people.
    std::string value;
    std::string shown;
    // A number goes into JSON bare, any other value as a string.
    bool isNumber;
};

std::vector<Line> linesOf(const archive::ArchiveLocation& location,
                          const archive::ArchiveStatistics& statistics) {
    std::vector<Line> lines;
    // Each count keeps its exact digits for CSV and JSON and a grouped form for the table.
    const auto count = [&](std::string name, std::string key, std::int64_t value) {
        lines.push_back(
            {std::move(name), std::move(key), std::to_string(value), groupedNumber(value), true});
    };
    lines.push_back({"archive", "archive", location.displayText(), location.displayText(), false});
    count("frames", "frames", statistics.frames);
    count("frames before the first timestamp", "framesBeforeFirstTimestamp",
          statistics.untimedFrames);
    // One line per channel group, k being its index; the key is "records" followed by the group's
    // name.
    for (std::size_t k = 0; k < statistics.records.size(); ++k) {
        const std::string group(
            core::ChannelCatalogue::groupName(static_cast<core::ChannelGroup>(k)));
        count(group + " records", "records" + group, statistics.records[k]);
    }
    count("receptions", "receptions", statistics.receptions);
    count("stations", "stations", statistics.stations);
    count("sources", "sources", statistics.sources);
    count("passes", "passes", statistics.passes);
    for (const auto& [name, key, time] :
         {std::tuple{"first frame", "firstFrame", statistics.firstTime},
          std::tuple{"last frame", "lastFrame", statistics.lastTime}}) {
        // A missing first or last time leaves its line out in all three formats.
        if (time) {
            lines.push_back({name, key, core::utcIsoText(utc(*time)),
                             core::utcTimestampText(utc(*time)), false});
        }
    }
    // A negative size leaves the line out.
    if (statistics.bytesOnDisk >= 0) {
        std::string shown = groupedNumber(statistics.bytesOnDisk) + " bytes";
        if (statistics.frames > 0) {
            // Rounded to one decimal: 1000 bytes in 3 frames is 333.33…, and round(3333.3) / 10
            // gives 333.3.
            const double perFrame = static_cast<double>(statistics.bytesOnDisk) /
                                    static_cast<double>(statistics.frames);
            shown +=
                ", " + core::plainDecimalText(std::round(perFrame * 10) / 10) + " bytes a frame";
        }
        lines.push_back(
            {"size on disk", "bytesOnDisk", std::to_string(statistics.bytesOnDisk), shown, true});
    }
    return lines;
}

} // namespace

int runStats(const ArchiverOptions& options, const archive::ArchiveLocation& location,
             Output& out) {
    const auto opened = openArchive(location, archive::Archive::Access::Read);
    if (!opened) {
        return Failure;
    }
    archive::ArchiveStatistics statistics;
    std::string error;
    if (!archive::readStatistics(*opened, statistics, error)) {
        writeError("cannot read the archive's statistics: " + error);
        return Failure;
    }
    const std::vector<Line> lines = linesOf(location, statistics);
    std::string text;
    switch (options.format) {
    case OutputFormat::Table: {
        // Every name is padded to the longest one plus two spaces, so all values start in the same
        // column.
        std::size_t width = 0;
        for (const Line& line : lines) {
            width = std::max(width, line.name.size());
        }
        for (const Line& line : lines) {
            text += line.name + std::string(width + 2 - line.name.size(), ' ') + line.shown + '\n';
        }
        break;
    }
    case OutputFormat::Csv:
        appendCsvField(text, "name");
        appendCsvField(text, "value");
        text += CsvLineEnd;
        for (const Line& line : lines) {
            appendCsvField(text, line.name);
            appendCsvField(text, line.value);
            text += CsvLineEnd;
        }
        break;
    case OutputFormat::Json:
        // One JSON object on one line, its keys in the order of the lines.
        text = "{";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            text += i == 0 ? "" : ",";
            exports::appendJsonString(text, lines[i].key);
            text += ':';
            if (lines[i].isNumber) {
                text += lines[i].value;
            } else {
                exports::appendJsonName(text, lines[i].value);
            }
        }
        text += "}\n";
        break;
    }
    out.write(text);
    return Success;
}

} // namespace vantorel::archiver
