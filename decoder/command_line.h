// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of the headless decoder:
//
//   vantorel-decode [--hexdump] [--csv PATH] [--json PATH] [--report FORMAT] FILE...
//   vantorel-decode (--kiss-tcp HOST:PORT | --kiss-serial DEVICE[:BAUD])
//                   [--record PATH] [--archive [LOCATION]] [--station CALLSIGN]
//                   [--sids URL]... [--norad-id N] [--position LAT,LON]
//                   [--hexdump] [--csv PATH] [--json PATH]
//
// "--csv=PATH", "--json=PATH" and "--report=FORMAT" are accepted too, and "--"
// ends the options so that a log whose name starts with "-" can be read. PATH
// "-" is standard output, FILE "-" standard input. FORMAT is "text" (the
// default) or "json".
#pragma once

#include "core/station_position.h"
#include "core/tnc_address.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::decoder {

// How the reading report goes to standard error.
enum class ReportFormat { Text, Json };

struct DecodeOptions {
    bool hexDump = false;
    ReportFormat report = ReportFormat::Text;
    std::optional<std::string> csvPath;
    std::optional<std::string> jsonPath;
    // In the order given: they are read as one selection.
    std::vector<std::string> files;
    // A live reception instead of files, recorded at recordPath (when not
    // given, a new file named for the start time in the current folder).
    std::optional<core::TncAddress> liveSource;
    std::optional<std::string> recordPath;
    // A live reception also writes every frame to an archive: the one named,
    // or (archiveLocation empty) the one of the settings, else the default
    // file; as station's (none: the settings' callsign).
    bool archive = false;
    std::optional<std::string> archiveLocation;
    std::optional<std::string> station;
    // A live reception shares every frame it archives with these SiDS
    // servers (when none, those of the settings if sending is on there);
    // sending archives, as the frames wait in the archive's outbox.
    std::vector<std::string> sidsServers;
    // The spacecraft and where the station stands, for SiDS (when not given,
    // the settings').
    std::optional<std::int64_t> noradId;
    std::optional<core::StationPosition> position;
};

enum class Command { Decode, Help, Version, UsageError };

struct CommandLine {
    Command command = Command::UsageError;
    DecodeOptions options;
    // What is wrong with the arguments, for a usage error.
    std::string errorString;
};

// arguments excludes the program name. --help and --version win over anything
// after them.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);

// The short text shown with a usage error.
std::string_view usageText();
// The full text of --help.
std::string_view helpText();

} // namespace vantorel::decoder
