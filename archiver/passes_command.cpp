// SPDX-License-Identifier: GPL-3.0-or-later
// passes [--from T] [--to T] [--station CALLSIGN] [--limits FILE]: one line
// per pass, oldest first. The table shows the battery voltage's range, the
// best RSSI and the values outside the limits of each pass; CSV and JSON give
// every channel's min, mean and max as well.
#include "archive/limit_check.h"
#include "archive/pass_list.h"
#include "archive_argument.h"
#include "commands.h"
#include "core/number_text.h"
#include "core/utc_time.h"
#include "export/json_text.h"
#include "limits_argument.h"
#include "messages.h"

#include <limits>

namespace vantorel::archiver {
namespace {

// The channels the table shows of every pass.
constexpr int BatteryVoltageChannel = 6;
constexpr int RssiChannel = 22;

// Shown in the table for a station with an empty callsign. CSV and JSON write the empty callsign
// as it is.
constexpr std::string_view UnnamedStation = "-";

// Pass times and range bounds are kept as milliseconds since the epoch; this turns them into the
// time type that the UTC text functions take.
core::UtcMilliseconds utc(std::int64_t ms) {
    return core::UtcMilliseconds{std::chrono::milliseconds{ms}};
}

// Whole seconds, truncated. Hours appear only from one hour up and days only from one day up:
// 45000 ms gives 00:45, 3725000 ms gives 01:02:05, and 90061000 ms gives 1d 01:01:01.
std::string durationText(std::int64_t ms) {
    const std::int64_t seconds = ms / 1000;
    const auto two = [](std::int64_t value) {
        std::string digits = value < 10 ? "0" : "";
        digits += std::to_string(value);
        return digits;
    };
    std::string text;
    if (seconds >= 86400) {
        text = std::to_string(seconds / 86400) + "d ";
    }
    if (seconds >= 3600) {
        text += two(seconds / 3600 % 24) + ":";
    }
    return text + two(seconds / 60 % 60) + ":" + two(seconds % 60);
}

// Picks the summary of the record kind whose group holds the channel, so every channel of one
// group reads the same summary.
const archive::RecordSummary& summaryOf(const archive::PassInfo& pass, int channel) {
    const auto group = core::ChannelCatalogue::groupOf(channel);
    return pass.records[archive::kindIndex(archive::kindOf(group))];
}

// Stations in the order of pass.stations, each as callsign and receptions, comma-separated: "A 12,
// - 3".
std::string stationsText(const archive::PassInfo& pass) {
    std::string text;
    for (const archive::PassStation& station : pass.stations) {
        text += text.empty() ? "" : ", ";
        text += station.callsign.empty() ? std::string(UnnamedStation) : station.callsign;
        text += ' ';
        text += std::to_string(station.receptions);
    }
    return text;
}

// The grouped total, with the red share in brackets only when some are red, as in "1,204 (17
// red)"; no violations gives a plain 0.
std::string violationsText(const archive::ViolationCount& count) {
    if (count.total() == 0) {
        return "0";
    }
    return groupedNumber(count.total()) +
           (count.red > 0 ? " (" + groupedNumber(count.red) + " red)" : std::string());
}

// violations is indexed like passes, one count per pass. The EPS, Radio and Status columns take
// records[0], [1] and [2], in the order of their headings.
std::string tableText(const std::vector<archive::PassInfo>& passes,
                      const std::vector<archive::ViolationCount>& violations) {
    using core::ChannelCatalogue;
    TextTable table({{"start"},
                     {"end"},
                     {"duration", Align::Right},
                     {"frames", Align::Right},
                     {"EPS", Align::Right},
                     {"Radio", Align::Right},
                     {"Status", Align::Right},
                     {std::string(ChannelCatalogue::caption(BatteryVoltageChannel)) + " (" +
                          std::string(ChannelCatalogue::unit(BatteryVoltageChannel)) + ")",
                      Align::Right},
                     {"best " + std::string(ChannelCatalogue::caption(RssiChannel)) + " (" +
                          std::string(ChannelCatalogue::unit(RssiChannel)) + ")",
                      Align::Right},
                     {"violations", Align::Right},
                     {"stations (receptions)"}});
    for (std::size_t i = 0; i < passes.size(); ++i) {
        const archive::PassInfo& pass = passes[i];
        // When a kind has no records in the pass, the voltage range or best RSSI shows "-".
        const archive::RecordSummary& eps = summaryOf(pass, BatteryVoltageChannel);
        const archive::RecordSummary& radio = summaryOf(pass, RssiChannel);
        table.addRow({core::utcTimestampText(utc(pass.firstTime)),
                      core::utcTimestampText(utc(pass.lastTime)),
                      durationText(pass.lastTime - pass.firstTime), groupedNumber(pass.frames),
                      groupedNumber(pass.records[0].count()),
                      groupedNumber(pass.records[1].count()),
                      groupedNumber(pass.records[2].count()),
                      eps.empty() ? "-"
                                  : tableDecimal(eps.channel(BatteryVoltageChannel).min) + "–" +
                                        tableDecimal(eps.channel(BatteryVoltageChannel).max),
                      radio.empty() ? "-" : tableDecimal(radio.channel(RssiChannel).max),
                      violationsText(violations[i]), stationsText(pass)});
    }
    return table.text();
}

// Eight fixed columns, then min, mean and max for each channel from 0 to ChannelCount - 1, then
// the two violation counts. appendCsvLine must write its fields in the same order.
std::string csvHeader() {
    std::string out;
    for (const char* heading :
         {"start", "end", "duration_s", "frames", "EPS", "Radio", "Status", "stations"}) {
        appendCsvField(out, heading);
    }
    for (int channel = 0; channel < core::ChannelCount; ++channel) {
        const std::string name =
            std::to_string(channel) + " " + std::string(core::ChannelCatalogue::caption(channel));
        for (const char* statistic : {" min", " mean", " max"}) {
            appendCsvField(out, name + statistic);
        }
    }
    // Last, so that readers of the earlier columns find them where they were.
    appendCsvField(out, "yellow_violations");
    appendCsvField(out, "red_violations");
    return out + std::string(CsvLineEnd);
}

void appendCsvLine(std::string& out, const archive::PassInfo& pass,
                   const archive::ViolationCount& violations) {
    appendCsvField(out, core::utcIsoText(utc(pass.firstTime)));
    appendCsvField(out, core::utcIsoText(utc(pass.lastTime)));
    // Duration in seconds with the milliseconds as decimals: 1500 ms gives 1.5.
    appendCsvField(
        out, core::plainDecimalText(static_cast<double>(pass.lastTime - pass.firstTime) / 1000.0));
    appendCsvField(out, std::to_string(pass.frames));
    // One count per record kind in the order of pass.records, under the EPS, Radio and Status
    // headings.
    for (const archive::RecordSummary& summary : pass.records) {
        appendCsvField(out, std::to_string(summary.count()));
    }
    std::string stations;
    for (const archive::PassStation& station : pass.stations) {
        // Space-separated callsign=receptions pairs; a station with an empty callsign is written
        // as "=receptions".
        stations += stations.empty() ? "" : " ";
        stations += station.callsign + "=" + std::to_string(station.receptions);
    }
    appendCsvField(out, stations);
    for (int channel = 0; channel < core::ChannelCount; ++channel) {
        const archive::RecordSummary& summary = summaryOf(pass, channel);
        // A kind with no records in the pass leaves this channel's three fields empty. The ";;;"
        // keeps the later fields under their headings.
        if (summary.empty()) {
            out += ";;;";
            continue;
        }
        const archive::ChannelStats stats = summary.channel(channel);
        appendCsvField(out, core::plainDecimalText(stats.min));
        appendCsvField(out, core::plainDecimalText(summary.mean(channel)));
        appendCsvField(out, core::plainDecimalText(stats.max));
    }
    appendCsvField(out, std::to_string(violations.yellow));
    appendCsvField(out, std::to_string(violations.red));
    out += CsvLineEnd;
}

void appendJsonLine(std::string& out, const archive::PassInfo& pass,
                    const archive::ViolationCount& violations) {
    out += "{\"start\":\"" + core::utcIsoText(utc(pass.firstTime)) + "\"";
    out += ",\"end\":\"" + core::utcIsoText(utc(pass.lastTime)) + "\"";
    out += ",\"durationSeconds\":";
    exports::appendJsonNumber(out, static_cast<double>(pass.lastTime - pass.firstTime) / 1000.0);
    out += ",\"frames\":" + std::to_string(pass.frames);
    out += ",\"records\":{";
    // An object keyed by group name, holding each kind's record count.
    for (std::size_t k = 0; k < pass.records.size(); ++k) {
        out += k == 0 ? "" : ",";
        exports::appendJsonString(out, core::ChannelCatalogue::groupName(pass.records[k].group()));
        out += ':';
        out += std::to_string(pass.records[k].count());
    }
    out += "},\"stations\":[";
    for (std::size_t i = 0; i < pass.stations.size(); ++i) {
        out += i == 0 ? "{\"callsign\":" : ",{\"callsign\":";
        exports::appendJsonName(out, pass.stations[i].callsign);
        out += ",\"receptions\":" + std::to_string(pass.stations[i].receptions) + "}";
    }
    out += "],\"channels\":[";
    bool first = true;
    // Unlike CSV, channels of a kind with no records are left out of the array instead of written
    // empty.
    for (int channel = 0; channel < core::ChannelCount; ++channel) {
        const archive::RecordSummary& summary = summaryOf(pass, channel);
        if (summary.empty()) {
            continue;
        }
        out += first ? "{\"number\":" : ",{\"number\":";
        first = false;
        out += std::to_string(channel) + ",\"caption\":";
        exports::appendJsonString(out, core::ChannelCatalogue::caption(channel));
        out += ",\"unit\":";
        exports::appendJsonString(out, core::ChannelCatalogue::unit(channel));
        out += ",\"min\":";
        exports::appendJsonNumber(out, summary.channel(channel).min);
        out += ",\"mean\":";
        exports::appendJsonNumber(out, summary.mean(channel));
        out += ",\"max\":";
        exports::appendJsonNumber(out, summary.channel(channel).max);
        out += "}";
    }
    out += "],\"violations\":{\"yellow\":" + std::to_string(violations.yellow) +
           ",\"red\":" + std::to_string(violations.red) + "}}\n";
}

} // namespace

// Limits load before the archive is opened, so an unreadable --limits file fails first. A missing
// default limits file is allowed here.
int runPasses(const ArchiverOptions& options, const archive::ArchiveLocation& location,
              Output& out) {
    const auto limits = loadLimits(options, MissingLimits::Allowed);
    if (!limits) {
        return Failure;
    }
    const auto opened = openArchive(location, archive::Archive::Access::Read);
    if (!opened) {
        return Failure;
    }
    // A missing --from or --to leaves that end open, as the smallest or largest int64 millisecond.
    const archive::TimeRange range{options.from ? options.from->time_since_epoch().count()
                                                : std::numeric_limits<std::int64_t>::min(),
                                   options.to ? options.to->time_since_epoch().count()
                                              : std::numeric_limits<std::int64_t>::max()};
    std::vector<archive::PassInfo> passes;
    std::string error;
    if (!archive::PassList::read(*opened, range, options.station, passes, error)) {
        writeError("cannot read the passes: " + error);
        return Failure;
    }
    // One count per pass, filled in order. The first count that fails ends the command before
    // anything is written.
    std::vector<archive::ViolationCount> violations(passes.size());
    archive::LimitCheck check(*opened, *limits);
    for (std::size_t i = 0; i < passes.size(); ++i) {
        if (!check.count(passes[i], violations[i])) {
            writeError("cannot count the values outside the limits: " + check.errorString());
            return Failure;
        }
    }
    // The whole text is built first and written once; the table needs every row anyway before it
    // knows its widths.
    std::string text;
    switch (options.format) {
    case OutputFormat::Table:
        text = tableText(passes, violations);
        break;
    case OutputFormat::Csv:
        text = csvHeader();
        for (std::size_t i = 0; i < passes.size(); ++i) {
            appendCsvLine(text, passes[i], violations[i]);
        }
        break;
    case OutputFormat::Json:
        for (std::size_t i = 0; i < passes.size(); ++i) {
            appendJsonLine(text, passes[i], violations[i]);
        }
        break;
    }
    out.write(text);
    return Success;
}

} // namespace vantorel::archiver
