// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include "core/sids_submission.h"

#include <algorithm>
#include <array>

namespace vantorel::decoder {
namespace {

// Every other field keeps its default; the caller learns of the error only through command and
// errorString.
CommandLine usageError(std::string error) {
    CommandLine result;
    result.command = Command::UsageError;
    result.errorString = std::move(error);
    return result;
}

struct ValueOption {
    std::string_view name;
    // The word its usage errors use.
    std::string_view valueName;
};

// The enumerators must stay in the order of ValueOptions: values is filled at the position find_if
// returns in ValueOptions and read back by these names after the loop, so reordering one list
// alone would hand, say, the --csv value to jsonPath.
enum ValueIndex { Csv, Json, Report, KissTcp, KissSerial, Record, Station, NoradId, Position };
constexpr std::array<ValueOption, 9> ValueOptions{{
    {"--csv", "PATH"},
    {"--json", "PATH"},
    {"--report", "FORMAT"},
    {"--kiss-tcp", "HOST:PORT"},
    {"--kiss-serial", "DEVICE"},
    {"--record", "PATH"},
    {"--station", "CALLSIGN"},
    {"--norad-id", "N"},
    {"--position", "LAT,LON"},
}};
// --archive and --sids are kept out of ValueOptions because their values follow other rules: the
// LOCATION of --archive may be left out, and --sids may be given many times, so neither fits the
// once-only slot that values keeps per option.
constexpr std::string_view ArchiveOption = "--archive";
// Given once per server.
constexpr std::string_view SidsOption = "--sids";

// For example "--csv needs a PATH".
std::string needs(const ValueOption& option) {
    return std::string(option.name) + " needs a " + std::string(option.valueName);
}

} // namespace

// One pass reads the arguments in order, stops at the first usage error and fills one slot per
// value option; only after the loop are the values interpreted and the combinations checked, so a
// conflict between two options is found whatever their order. --help and --version end the pass at
// once: in "--help --bogus" help wins, in "--bogus --help" the unknown option is the error.
CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
    CommandLine result;
    result.command = Command::Decode;
    DecodeOptions& options = result.options;
    bool optionsEnded = false;
    // A slot without a value means the option was not given yet, which is how a second --csv is
    // found.
    std::array<std::optional<std::string>, ValueOptions.size()> values;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // After "--", a lone "-" (standard input) and any word not starting with '-' are files,
        // kept in the order given.
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            options.files.emplace_back(argument);
            continue;
        }
        // "--" itself is no file; every argument after it is one, even "--csv".
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // "--csv=out.csv" splits into name "--csv" and value "out.csv"; with no '=', equals is
        // npos and name is the whole argument, whose value, if any, is the next argument.
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const bool hasValue = equals != std::string_view::npos;
        // These four take no value, so "--hexdump=1" or "-h=x" is a usage error; --hexdump may be
        // repeated and only sets a flag, while --help and --version return at once with whatever
        // options were parsed so far.
        if (name == "--help" || name == "-h" || name == "--version" || name == "--hexdump") {
            if (hasValue) {
                return usageError(std::string(name) + " takes no value");
            }
            if (name == "--hexdump") {
                options.hexDump = true;
                continue;
            }
            result.command = name == "--version" ? Command::Version : Command::Help;
            return result;
        }

        // A second --archive is an error, unlike a repeated --hexdump.
        if (name == ArchiveOption) {
            if (options.archive) {
                return usageError("--archive given more than once");
            }
            options.archive = true;
            // Its LOCATION may be left out: a live reception reads no FILE,
            // so a word that follows and is no option names it.
            if (hasValue) {
                options.archiveLocation = std::string(argument.substr(equals + 1));
            } else if (i + 1 < arguments.size() && !arguments[i + 1].starts_with('-')) {
                options.archiveLocation = std::string(arguments[++i]);
            }
            // "--archive=" gives an empty LOCATION and is refused; a plain --archive with no
            // following word leaves archiveLocation without a value.
            if (options.archiveLocation && options.archiveLocation->empty()) {
                return usageError("--archive needs a LOCATION when it has '='");
            }
            continue;
        }

        // --sids takes the next argument whatever it starts with, and each one adds a server;
        // "--sids" as the last argument leaves url empty and is refused.
        if (name == SidsOption) {
            std::string url;
            if (hasValue) {
                url = std::string(argument.substr(equals + 1));
            } else if (i + 1 < arguments.size()) {
                url = std::string(arguments[++i]);
            }
            if (url.empty()) {
                return usageError("--sids needs a URL");
            }
            options.sidsServers.push_back(std::move(url));
            continue;
        }

        // A linear search over the value options; anything not found, such as "-x" or "--cvs", is
        // an unknown option.
        const auto option =
            std::find_if(ValueOptions.begin(), ValueOptions.end(),
                         [&](const ValueOption& candidate) { return candidate.name == name; });
        if (option == ValueOptions.end()) {
            return usageError("unknown option '" + std::string(name) + "'");
        }
        std::optional<std::string>& value =
            values[static_cast<std::size_t>(option - ValueOptions.begin())];
        // "--csv a --csv b" is refused rather than letting the later one win.
        if (value) {
            return usageError(std::string(name) + " given more than once");
        }
        if (hasValue) {
            value = std::string(argument.substr(equals + 1));
        } else if (i + 1 < arguments.size()) {
            value = std::string(arguments[++i]);
        } else {
            return usageError(needs(*option));
        }
        // "--csv=" and an empty next argument end here with the same message as a missing value.
        if (value->empty()) {
            return usageError(needs(*option));
        }
    }

    // The paths and the station are kept as given; the other slots are parsed or checked first.
    options.csvPath = values[Csv];
    options.jsonPath = values[Json];
    options.recordPath = values[Record];
    options.station = values[Station];
    if (values[NoradId]) {
        // The parsed number replaces the text; when the result is empty, the text given is quoted
        // back in the error.
        options.noradId = core::parseNoradId(*values[NoradId]);
        if (!options.noradId) {
            return usageError("--norad-id takes a NORAD catalogue number, not '" +
                              *values[NoradId] + "'");
        }
    }
    if (values[Position]) {
        options.position = core::parseStationPosition(*values[Position]);
        if (!options.position) {
            return usageError("--position takes LAT,LON in decimal degrees (north and east "
                              "positive), not '" +
                              *values[Position] + "'");
        }
    }
    // The outbox of frames to share is in the archive.
    if (!options.sidsServers.empty()) {
        // This comes before the check of --station below, so "--station X --sids URL" without
        // --archive passes it.
        options.archive = true;
    }
    const std::optional<std::string>& reportFormat = values[Report];
    // Comparing the optional with "json" is false when --report was not given, leaving
    // options.report as it was; "text" is accepted and leaves it unchanged too; any other word is
    // refused.
    if (reportFormat == "json") {
        options.report = ReportFormat::Json;
    } else if (reportFormat && *reportFormat != "text") {
        return usageError("--report takes text or json, not '" + *reportFormat + "'");
    }

    // The address is checked here, so that a mistyped one is a usage error
    // before anything is loaded or connected.
    if (values[KissTcp] && values[KissSerial]) {
        // Giving both is refused before either address is parsed, so the message does not depend
        // on which one is mistyped.
        return usageError("--kiss-tcp and --kiss-serial cannot be given together");
    }
    std::string error;
    // error is filled by the parser only on failure and prefixed with the option's name, as in
    // "--kiss-tcp: no port in "localhost": expected HOST:PORT, for example localhost:8001".
    if (values[KissTcp]) {
        const auto address = core::parseTcpAddress(*values[KissTcp], &error);
        if (!address) {
            return usageError("--kiss-tcp: " + error);
        }
        options.liveSource = *address;
    } else if (values[KissSerial]) {
        const auto address = core::parseSerialAddress(*values[KissSerial], &error);
        if (!address) {
            return usageError("--kiss-serial: " + error);
        }
        options.liveSource = *address;
    }

    // archive is true here from --archive or, through the step above, from --sids.
    if (options.station && !options.archive) {
        return usageError("--station needs --archive or --sids");
    }
    // A live source returns here with every check that follows skipped, so --record, --archive,
    // --sids, --norad-id and --position pass only with it; a FILE list and a JSON report are
    // refused first.
    if (options.liveSource) {
        if (!options.files.empty()) {
            return usageError("a live reception (--kiss-tcp, --kiss-serial) reads no FILE");
        }
        if (options.report == ReportFormat::Json) {
            return usageError("--report json is for files; a live reception has one stream");
        }
        return result;
    }
    // From here on the options describe decoding files, and each option that only a live session
    // uses is refused.
    if (options.recordPath) {
        return usageError("--record needs --kiss-tcp or --kiss-serial");
    }
    if (!options.sidsServers.empty() || options.noradId || options.position) {
        return usageError("--sids, --norad-id and --position need --kiss-tcp or --kiss-serial; "
                          "vantorel-archive sids-send sends archived frames");
    }
    if (options.archive) {
        return usageError("--archive needs --kiss-tcp or --kiss-serial; vantorel-archive import "
                          "archives files");
    }
    // At least one FILE is needed; "-" counts as one.
    if (options.files.empty()) {
        return usageError("no KISS log given");
    }
    // Standard input can be drained only once, so "vantorel-decode - -" is refused; other paths
    // may repeat.
    if (std::count(options.files.begin(), options.files.end(), "-") > 1) {
        return usageError("standard input '-' can be read only once");
    }
    return result;
}

// A view of a string literal, valid for the whole run of the program.
std::string_view usageText() {
    return "Usage: vantorel-decode [--hexdump] [--csv PATH] [--json PATH] [--report FORMAT] "
           "FILE...\n"
           "       vantorel-decode (--kiss-tcp HOST:PORT | --kiss-serial DEVICE[:BAUD])\n"
           "                       [--record PATH] [--archive [LOCATION]] [--station CALLSIGN]\n"
           "                       [--sids URL]... [--norad-id N] [--position LAT,LON]\n"
           "                       [--hexdump] [--csv PATH] [--json PATH]\n"
           "Try 'vantorel-decode --help' for more information.\n";
}

// The first lines repeat the synopsis of usageText, so a change to the options belongs in both
// texts and in parseCommandLine.
std::string_view helpText() {
    return "Usage: vantorel-decode [--hexdump] [--csv PATH] [--json PATH] [--report FORMAT] "
           "FILE...\n"
           "       vantorel-decode (--kiss-tcp HOST:PORT | --kiss-serial DEVICE[:BAUD])\n"
           "                       [--record PATH] [--archive [LOCATION]] [--station CALLSIGN]\n"
           "                       [--sids URL]... [--norad-id N] [--position LAT,LON]\n"
           "                       [--hexdump] [--csv PATH] [--json PATH]\n"
           "Decode KISS log files of the Vantorel downlink without a window, or receive\n"
           "live from a KISS TNC.\n"
           "\n"
           "The files are read in the order given, as one selection: the record counts\n"
           "start at 0 once, and the station timestamp carries from file to file. A FILE\n"
           "of \"-\" is standard input, so a pipe or a live connection can be decoded:\n"
           "  nc HOST PORT | vantorel-decode -\n"
           "  cat *.kss | vantorel-decode --json - -\n"
           "\n"
           "  --hexdump        write every data frame's hex-dump line to standard output\n"
           "  --csv PATH       write the EPS table as CSV (\";\" after every field, CR LF,\n"
           "                   \".\" as decimal separator)\n"
           "  --json PATH      write every stored record as one JSON object per line\n"
           "  --report FORMAT  write the reading report as \"text\" (the default) or as\n"
           "                   one \"json\" object\n"
           "  --help           show this text and exit\n"
           "  --version        show the version and exit\n"
           "\n"
           "Live reception, instead of FILEs:\n"
           "  --kiss-tcp HOST:PORT\n"
           "                   receive from a KISS TCP server (Direwolf: port 8001);\n"
           "                   HOST is a name, an IPv4 address or [IPv6 address]\n"
           "  --kiss-serial DEVICE[:BAUD]\n"
           "                   receive from a serial KISS TNC, 8N1 at BAUD (9600 when\n"
           "                   left out)\n"
           "  --record PATH    record what is received to the KISS log PATH, which must\n"
           "                   not exist yet; when left out, vantorel-YYYYMMDD-HHMMSS.kss\n"
           "                   (UTC) in the current folder, or -2, -3 ... added to the\n"
           "                   name when a session of the same second has it\n"
           "  --archive [LOCATION]\n"
           "                   also write every frame to the mission archive as it\n"
           "                   arrives, committed twice a second: LOCATION is a SQLite\n"
           "                   file or a postgresql:// URI (no password: ~/.pgpass or\n"
           "                   PGPASSWORD); when left out, the archive of the settings\n"
           "                   (vantorel.ini), else ~/.local/share/vantorel/archive.sqlite\n"
           "  --station CALLSIGN\n"
           "                   the receiving station, for --archive (when left out, the\n"
           "                   callsign of the settings; archiving without one is a\n"
           "                   usage error)\n"
           "  --sids URL       share every frame received with this SiDS telemetry server\n"
           "                   (http:// or https://, e.g. SatNOGS DB's /api/telemetry/),\n"
           "                   one POST per frame; give it once per server. Implies\n"
           "                   --archive: each frame waits in the archive's outbox, in\n"
           "                   the transaction that archives it. When left out, the\n"
           "                   servers of the settings if sending is on there\n"
           "  --norad-id N     the spacecraft's NORAD catalogue number, for --sids\n"
           "  --position LAT,LON\n"
           "                   where the station stands, in decimal degrees, north and\n"
           "                   east positive (\"49.73145,8.95564\"), for --sids\n"
           "                   (when left out, the settings' position or locator)\n"
           "Sending without a NORAD ID, a callsign or a position is a usage error.\n"
           "Frames go out in order; no connection or a 5xx answer is tried again after\n"
           "1, 2, 4 ... 300 s, a 4xx answer refuses the frame and is told with the\n"
           "server's answer. Standard error says \"SiDS: 243 sent, 2 waiting, 0 refused\"\n"
           "when the counts change (at most once a second) and at the end; what still\n"
           "waits then stays in the outbox for the next session or vantorel-archive\n"
           "sids-send. A URL is never shown with its password.\n"
           "The recording holds every frame as received, plus a station timestamp frame\n"
           "before the first data frame of each second when the TNC sends none; read\n"
           "back, it gives the same hex dump and records. --hexdump and --json lines are\n"
           "written frame by frame as they arrive; --csv is written when the session\n"
           "ends. The connection's state goes to standard error; a lost connection is\n"
           "retried after 1, 2, 4 ... 30 s. SIGINT or SIGTERM end the session within a\n"
           "second: every output complete to the last whole frame, the recording\n"
           "closed, exit status 0. A session keeps the newest 10000 records of each\n"
           "kind. A frame longer than 1048576 bytes is cut to that length, shown and\n"
           "recorded alike, and told. At its end a session tells its totals (frames,\n"
           "records of each kind, bytes outside frames, reconnects) and the reading\n"
           "report; one that received nothing removes its empty recording and says\n"
           "\"nothing received\". The --record PATH is used as the bytes given. A\n"
           "DEVICE that can never be a serial port (a regular file, a folder,\n"
           "/dev/null, /dev/zero) ends the session at once with status 1.\n"
           "The recording never waits for standard output: what a slow reader has not\n"
           "taken yet is kept (up to 32 MiB), and lines beyond that are dropped, told\n"
           "once at the time and counted at the end. What a reader still has not taken\n"
           "half a second after SIGINT or SIGTERM is dropped and counted too. Standard\n"
           "error never holds up a session either.\n"
           "Nor does the archive: it is written by a thread of its own, and the\n"
           "recording stays the first copy. An archive that cannot be reached (a server\n"
           "restarting, the network down) is told on standard error and tried again\n"
           "after 1, 2, 4, 8 s; its frames wait in a queue of 65536, and those beyond it\n"
           "are read back from the recording once the archive is back. At the end the\n"
           "session gives the archive up to a second; frames it did not take are\n"
           "counted (exit status 1) and added later by importing the recording, which\n"
           "adds nothing that the session archived.\n"
           "\n"
           "A PATH of \"-\" is standard output, for one of --csv and --json; there the hex\n"
           "dump and the JSON lines interleave in decode order, and the CSV follows the\n"
           "hex dump at the end. Output files replace earlier ones only once they are\n"
           "complete; a symbolic link is followed and stays a link, and a device or FIFO\n"
           "is written in place. An output that is one of the input files, that two\n"
           "options name (--record included), or that standard output is redirected to,\n"
           "by any name or link, is a usage error before anything is read or connected.\n"
           "\n"
           "A reader of standard output that goes away (head, a pager quit early) ends\n"
           "that output alone: the other outputs are completed and a live session goes\n"
           "on recording; a line on standard error counts what was not written, and\n"
           "the exit status is 1. Reading files with nothing else to write stops there.\n"
           "A timestamp's control characters are written as \"?\" in the hex dump and the\n"
           "CSV, and escaped in JSON.\n"
           "\n"
           "The record counts, any packets dropped because their table was full, and the\n"
           "reading report (bytes outside frames, bad escapes, frames cut off, too long\n"
           "or empty, unknown packet types) go to standard error.\n"
           "\n"
           "Exit status: 0 when every file was read and every output written, 1 when a\n"
           "file could not be read or an output not written (also the recording, which\n"
           "cannot be created before connecting, or a later write error; standard output\n"
           "whose reader went away or did not take every line; and live reception when\n"
           "its module, vantorel-decode-live.so, cannot be loaded), 2 on a usage error.\n"
           "Ended by SIGINT, SIGTERM or SIGHUP while reading files (or by SIGHUP in a\n"
           "live session), it removes its unfinished output files, whatever signals\n"
           "follow, and ends as the signal does.\n";
}

} // namespace vantorel::decoder
