// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of vantorel-archive:
//
//   vantorel-archive COMMAND [OPTIONS] [ARGS]
//
//   import [--station CALLSIGN] FILE|DIR...
//   passes [--from T] [--to T] [--station CALLSIGN]
//   trend CHANNEL --from T [--to T] [--points N]
//   records --kind eps|radio|status --from T [--to T]
//   export-kss --from T [--to T] [--station CALLSIGN] OUT.kss
//   stats
//   sids-send --from T [--to T] --to-url URL... [--station CALLSIGN]
//             [--position LAT,LON] [--norad-id N]
//   serve-sids [--listen ADDRESS:PORT] [--allow CIDR]... [--norad-id N]
//   check --from T [--to T] [--limits FILE]
//
// Options come after the command; every command takes --archive LOCATION and
// --csv or --json. "--name=value" is accepted too, and "--" ends the options.
// --to is now when not given. --allow and --to-url may be given more than
// once. CHANNEL is a channel's number or its caption
// (letter case ignored).
#pragma once

#include "core/channel_catalogue.h"
#include "core/station_position.h"
#include "core/tnc_address.h"
#include "core/utc_time.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::archiver {

enum class Command {
    Import,
    Passes,
    Trend,
    Records,
    ExportKss,
    Stats,
    SidsSend,
    ServeSids,
    Check,
    Help,
    Version,
    UsageError
};

enum class OutputFormat { Table, Csv, Json };

struct ArchiverOptions {
    // As given with --archive; none means VANTOREL_ARCHIVE or the default.
    std::optional<std::string> archive;
    OutputFormat format = OutputFormat::Table;
    std::optional<std::string> station;
    // As given with --limits; none means the default limits file.
    std::optional<std::string> limits;
    std::optional<core::UtcMilliseconds> from;
    // The first millisecond after the range.
    std::optional<core::UtcMilliseconds> to;
    int points = 1000;
    core::ChannelGroup kind = core::ChannelGroup::Eps;
    int channel = 0;
    // import: the files and folders; export-kss: the output.
    std::vector<std::string> paths;
    // sids-send: the servers, and who and where the station is (when not
    // given, the settings file says).
    std::vector<std::string> serverUrls;
    std::optional<core::StationPosition> position;
    std::optional<std::int64_t> noradId;
    // serve-sids.
    core::TcpAddress listen{"127.0.0.1", 8040};
    std::vector<std::string> allow;
};

struct CommandLine {
    Command command = Command::UsageError;
    ArchiverOptions options;
    // What is wrong, for a usage error.
    std::string errorString;
};

// arguments excludes the program name; now resolves relative times.
CommandLine parseCommandLine(std::span<const std::string_view> arguments,
                             core::UtcMilliseconds now);

// The channel named by text: its number, or a caption (letter case ignored);
// nothing with error set when it names none, or more than one.
std::optional<int> parseChannel(std::string_view text, std::string& error);

std::string_view usageText();
std::string_view helpText();

} // namespace vantorel::archiver
