// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include "core/channel_name.h"
#include "messages.h"
#include "time_argument.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace vantorel::archiver {
namespace {

// Pairs the spelling a user types with the command it selects.
struct CommandName {
    std::string_view name;
    Command command;
};

// The command word must match an entry here exactly, letter case included.
constexpr std::array<CommandName, 9> Commands{{
    {"import", Command::Import},
    {"passes", Command::Passes},
    {"trend", Command::Trend},
    {"records", Command::Records},
    {"export-kss", Command::ExportKss},
    {"stats", Command::Stats},
    {"sids-send", Command::SidsSend},
    {"serve-sids", Command::ServeSids},
    {"check", Command::Check},
}};

// Each value indexes both ValueOptions and the values array in parseCommandLine, so its order must
// match ValueOptions; OptionCount sizes both arrays.
enum Option {
    Archive,
    Station,
    From,
    To,
    Points,
    Kind,
    ToUrl,
    Position,
    NoradId,
    Listen,
    Allow,
    Limits,
    OptionCount
};

struct ValueOption {
    std::string_view name;
    std::string_view valueName;
};

// valueName fills the "needs a ..." message when a value is missing, as in "--points needs a
// number".
constexpr std::array<ValueOption, OptionCount> ValueOptions{{
    {"--archive", "LOCATION"},
    {"--station", "CALLSIGN"},
    {"--from", "time"},
    {"--to", "time"},
    {"--points", "number"},
    {"--kind", "kind"},
    {"--to-url", "URL"},
    {"--position", "LAT,LON"},
    {"--norad-id", "number"},
    {"--listen", "ADDRESS:PORT"},
    {"--allow", "network"},
    {"--limits", "FILE"},
}};

// Only these two may appear more than once; each of their values is collected while the line is
// read.
bool isRepeatable(Option option) {
    return option == ToUrl || option == Allow;
}

// The options each command takes besides --archive, --csv and --json.
bool takes(Command command, Option option) {
    // --archive is accepted by every command; OptionCount is never a real option and falls through
    // to false.
    switch (option) {
    case Archive:
        return true;
    case Station:
        return command == Command::Import || command == Command::Passes ||
               command == Command::ExportKss || command == Command::SidsSend;
    case From:
    case To:
        return command == Command::Passes || command == Command::Trend ||
               command == Command::Records || command == Command::ExportKss ||
               command == Command::SidsSend || command == Command::Check;
    case ToUrl:
    case Position:
        return command == Command::SidsSend;
    case NoradId:
        return command == Command::SidsSend || command == Command::ServeSids;
    case Listen:
    case Allow:
        return command == Command::ServeSids;
    case Points:
        return command == Command::Trend;
    case Kind:
        return command == Command::Records;
    case Limits:
        return command == Command::Passes || command == Command::Check;
    case OptionCount:
        break;
    }
    return false;
}

// Returns default options; Help and Version return through here without checking the rest of the
// line.
CommandLine commandOnly(Command command) {
    CommandLine result;
    result.command = command;
    return result;
}

// Returns a UsageError line carrying the message, for the caller to print.
CommandLine usageError(std::string error) {
    CommandLine result;
    result.command = Command::UsageError;
    result.errorString = std::move(error);
    return result;
}

// Lowers ASCII letters only, independent of the locale, and leaves every other byte as it is.
std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

// Compares case-insensitively with the name of each of the three groups, so any letter case of a
// group's name selects it.
std::optional<core::ChannelGroup> parseKind(std::string_view text) {
    const std::string lower = lowerCase(text);
    for (const auto group :
         {core::ChannelGroup::Eps, core::ChannelGroup::Radio, core::ChannelGroup::Status}) {
        if (lower == lowerCase(core::ChannelCatalogue::groupName(group))) {
            return group;
        }
    }
    return std::nullopt;
}

} // namespace

// Exactly one match wins. With none, the message depends on whether the text reads as a channel
// number (then it is out of range) or as a caption.
std::optional<int> parseChannel(std::string_view text, std::string& error) {
    const std::vector<int> matches = core::channelsNamed(text);
    if (matches.size() == 1) {
        return matches.front();
    }
    if (matches.empty()) {
        error = core::isChannelNumberText(text)
                    ? "there is no channel " + std::string(text) + " (channels are 0 to " +
                          std::to_string(core::ChannelCount - 1) + ")"
                    : "no channel is called " + quotedName(text);
        return std::nullopt;
    }
    error = quotedName(text) + " names channels";
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const int channel = matches[i];
        // With three matches 3, 7 and 9, the separators give " 3 (…), 7 (…) and 9 (…)", each
        // followed by its group's name.
        error += i == 0 ? " " : i + 1 == matches.size() ? " and " : ", ";
        error += std::to_string(channel) + " (" +
                 std::string(
                     core::ChannelCatalogue::groupName(core::ChannelCatalogue::groupOf(channel))) +
                 ")";
    }
    error += "; give the number";
    return std::nullopt;
}

// Checks run in a fixed order and the first error found is returned. The order is the command
// word, the options and positionals as given, then the values, the range, and finally the
// positionals each command needs.
CommandLine parseCommandLine(std::span<const std::string_view> arguments,
                             core::UtcMilliseconds now) {
    if (arguments.empty()) {
        return usageError("no command given");
    }
    const std::string_view first = arguments.front();
    // Help and version are recognised here only as the first argument; after a command, --help is
    // caught in the loop below.
    if (first == "--help" || first == "-h" || first == "help") {
        return commandOnly(Command::Help);
    }
    if (first == "--version") {
        return commandOnly(Command::Version);
    }
    const auto named = std::find_if(Commands.begin(), Commands.end(),
                                    [&](const CommandName& c) { return c.name == first; });
    if (named == Commands.end()) {
        // An option given before the command gets its own message, since the command must come
        // first.
        return usageError(first.starts_with('-')
                              ? "the command comes first, before '" + std::string(first) + "'"
                              : "unknown command '" + std::string(first) + "'");
    }

    CommandLine result;
    result.command = named->command;
    ArchiverOptions& options = result.options;
    // Holds the raw text of each option by index. The repeatable ones keep only their latest
    // value, so every value is also appended to its vector as it is read.
    std::array<std::optional<std::string>, OptionCount> values;
    std::vector<std::string> positional;
    bool csv = false;
    bool json = false;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // "-" and anything after "--" are positional, even when they start with '-'.
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            positional.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Splits at the first '=', so a value may itself contain '=' and only the part before it
        // names the option.
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const bool hasValue = equals != std::string_view::npos;
        // --help anywhere after the command returns at once, and later arguments are not checked.
        if (name == "--help" || name == "-h") {
            return commandOnly(Command::Help);
        }
        if (name == "--csv" || name == "--json") {
            if (hasValue) {
                return usageError(std::string(name) + " takes no value");
            }
            (name == "--csv" ? csv : json) = true;
            continue;
        }
        const auto option =
            std::find_if(ValueOptions.begin(), ValueOptions.end(),
                         [&](const ValueOption& candidate) { return candidate.name == name; });
        // When the name is unknown the index equals OptionCount, but the || below skips takes() in
        // that case.
        const auto index = static_cast<Option>(option - ValueOptions.begin());
        if (option == ValueOptions.end() || !takes(result.command, index)) {
            return usageError(option == ValueOptions.end()
                                  ? "unknown option '" + std::string(name) + "'"
                                  : std::string(named->name) + " takes no " + std::string(name));
        }
        std::optional<std::string>& value = values[index];
        // A repeatable option drops its earlier text before taking the new one; every other option
        // fails on a second use.
        if (value && !isRepeatable(index)) {
            return usageError(std::string(name) + " given more than once");
        }
        value.reset();
        // Without "=", the next argument is consumed even when it starts with '-', so "--from -7d"
        // works. "--from=" or a missing last value is reported as missing.
        if (hasValue) {
            value = std::string(argument.substr(equals + 1));
        } else if (i + 1 < arguments.size()) {
            value = std::string(arguments[++i]);
        }
        if (!value || value->empty()) {
            return usageError(std::string(name) + " needs a " + std::string(option->valueName));
        }
        if (index == ToUrl) {
            options.serverUrls.push_back(*value);
        } else if (index == Allow) {
            options.allow.push_back(*value);
        }
    }

    // Format and option values are checked only after the whole line is read, so options may come
    // in any order.
    if (csv && json) {
        return usageError("--csv and --json cannot be given together");
    }
    options.format = csv ? OutputFormat::Csv : json ? OutputFormat::Json : OutputFormat::Table;
    // Swapped rather than assigned: GCC 12 takes a moved-from optional string
    // here for one that may be read uninitialised.
    options.archive.swap(values[Archive]);
    options.station.swap(values[Station]);
    options.limits.swap(values[Limits]);

    std::string error;
    // Times are parsed only now, so --to may come before --from; both use the same now for
    // relative times.
    if (values[From]) {
        options.from = parseTimeArgument(*values[From], RangeEnd::From, now, error);
        if (!options.from) {
            return usageError("--from: " + error);
        }
    }
    if (values[To]) {
        options.to = parseTimeArgument(*values[To], RangeEnd::To, now, error);
        if (!options.to) {
            return usageError("--to: " + error);
        }
    }
    // passes is not in this list, so its range may be open at either end.
    const bool needsFrom = result.command == Command::Trend || result.command == Command::Records ||
                           result.command == Command::ExportKss ||
                           result.command == Command::SidsSend || result.command == Command::Check;
    if (needsFrom && !options.from) {
        return usageError(std::string(named->name) + " needs --from");
    }
    if (needsFrom && !options.to) {
        // to is exclusive, so one millisecond past now keeps a value stamped exactly now inside
        // the range; now 10:00:00.000 gives 10:00:00.001.
        options.to = now + std::chrono::milliseconds{1};
    }
    // from equal to to would be an empty range and is rejected with the reversed case.
    if (options.from && options.to && *options.to <= *options.from) {
        return usageError("--to must come after --from");
    }
    // from_chars rejects a leading '+' or spaces, and trailing text is refused, so only plain
    // digits from 1 to 1000000 are accepted.
    if (values[Points]) {
        const std::string& text = *values[Points];
        const auto [end, failure] =
            std::from_chars(text.data(), text.data() + text.size(), options.points);
        if (failure != std::errc{} || end != text.data() + text.size() || options.points < 1 ||
            options.points > 1'000'000) {
            return usageError("--points takes a number from 1 to 1000000, not '" + text + "'");
        }
    }
    // Read into a 64-bit integer; any value of 1 or more is accepted.
    if (values[NoradId]) {
        const std::string& text = *values[NoradId];
        std::int64_t norad = 0;
        const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), norad);
        if (failure != std::errc{} || end != text.data() + text.size() || norad < 1) {
            return usageError("--norad-id takes a NORAD catalogue number, not '" + text + "'");
        }
        options.noradId = norad;
    }
    if (values[Position]) {
        options.position = core::parseStationPosition(*values[Position]);
        if (!options.position) {
            return usageError("--position takes LAT,LON in decimal degrees (north and east "
                              "positive), not '" +
                              *values[Position] + "'");
        }
    }
    if (values[Listen]) {
        const auto listen = core::parseTcpAddress(*values[Listen], &error);
        if (!listen) {
            return usageError("--listen: " + error);
        }
        options.listen = *listen;
    }
    // Checked after the loop because serverUrls only fills as --to-url values are read.
    if (result.command == Command::SidsSend && options.serverUrls.empty()) {
        return usageError("sids-send needs --to-url URL");
    }
    if (result.command == Command::Records) {
        if (!values[Kind]) {
            return usageError("records needs --kind eps, radio or status");
        }
        const auto kind = parseKind(*values[Kind]);
        if (!kind) {
            return usageError("--kind takes eps, radio or status, not '" + *values[Kind] + "'");
        }
        options.kind = *kind;
    }

    // After this switch, options.paths holds the import inputs, the one export-kss output, or
    // nothing. Trend takes its channel out and clears the list.
    switch (result.command) {
    case Command::Import:
        if (positional.empty()) {
            return usageError("import needs a FILE or DIR");
        }
        break;
    case Command::Trend: {
        if (positional.size() != 1) {
            return usageError("trend needs one CHANNEL");
        }
        const auto channel = parseChannel(positional.front(), error);
        if (!channel) {
            return usageError(error);
        }
        options.channel = *channel;
        positional.clear();
        break;
    }
    case Command::ExportKss:
        if (positional.size() != 1) {
            return usageError("export-kss needs one OUT.kss");
        }
        break;
    // Every other command takes no positional argument.
    default:
        if (!positional.empty()) {
            return usageError(std::string(named->name) + " takes no argument '" +
                              positional.front() + "'");
        }
        break;
    }
    options.paths = std::move(positional);
    return result;
}

// Printed on a usage error, after the error itself.
std::string_view usageText() {
    return "Usage: vantorel-archive COMMAND [OPTIONS] [ARGS]\n"
           "Commands: import, passes, trend, records, export-kss, stats, check,\n"
           "sids-send, serve-sids\n"
           "Try 'vantorel-archive --help' for more information.\n";
}

// The full help.
std::string_view helpText() {
    return "Usage: vantorel-archive COMMAND [OPTIONS] [ARGS]\n"
           "The Vantorel mission archive: every frame of every pass and station in one\n"
           "database, a SQLite file or a PostgreSQL server.\n"
           "\n"
           "Commands:\n"
           "  import [--station CALLSIGN] FILE|DIR...\n"
           "                      archive KISS logs (.kss files in folders), one\n"
           "                      transaction per file; frames archived before are\n"
           "                      not added again\n"
           "  passes [--from T] [--to T] [--station CALLSIGN] [--limits FILE]\n"
           "                      one line per pass, with its values outside the\n"
           "                      limits\n"
           "  trend CHANNEL --from T [--to T] [--points N]\n"
           "                      a channel (number or caption) in N buckets (default\n"
           "                      1000): first and last time, count, min, max, mean\n"
           "  records --kind eps|radio|status --from T [--to T]\n"
           "                      the records of a range, as vantorel-decode writes them\n"
           "  export-kss --from T [--to T] [--station CALLSIGN] OUT.kss\n"
           "                      a KISS log of the range that reads back to the same\n"
           "                      records\n"
           "  stats               frames, records, stations, sources, time span, size\n"
           "  sids-send --from T [--to T] --to-url URL... [--station CALLSIGN]\n"
           "            [--position LAT,LON] [--norad-id N]\n"
           "                      share the frames the station received in the range\n"
           "                      with SiDS servers, each frame once per server;\n"
           "                      station, position and NORAD ID default to the\n"
           "                      settings file\n"
           "  serve-sids [--listen ADDRESS:PORT] [--allow CIDR]... [--norad-id N]\n"
           "                      be a SiDS server (default 127.0.0.1:8040): store\n"
           "                      what stations submit, answering 201 once it is\n"
           "                      stored; --allow limits the clients, --norad-id the\n"
           "                      spacecraft; one log line per request on standard\n"
           "                      error; SIGINT or SIGTERM stop it\n"
           "  check --from T [--to T] [--limits FILE]\n"
           "                      every value outside its limits (time, channel,\n"
           "                      value, limit); exit status 1 when a red limit was\n"
           "                      crossed\n"
           "\n"
           "Options (after the command):\n"
           "  --archive LOCATION  a SQLite file, or a postgresql:// URI; without it\n"
           "                      VANTOREL_ARCHIVE, else the file archive.sqlite in\n"
           "                      $XDG_DATA_HOME/vantorel (~/.local/share/vantorel).\n"
           "                      A server's password comes from ~/.pgpass, PGPASSWORD\n"
           "                      or a service file, never from the command line\n"
           "  --csv               write CSV to standard output\n"
           "  --json              write JSON Lines to standard output\n"
           "                      (without either: a table)\n"
           "  --limits FILE       the limits file (default: limits.ini in\n"
           "                      $XDG_CONFIG_HOME/vantorel, ~/.config/vantorel)\n"
           "  -h, --help          show this help and exit\n"
           "  --version           show the version and exit\n"
           "\n"
           "Times T are in UTC: 2026-11-21T10:12:42Z (ISO 8601), 2026-11-21 (the whole\n"
           "day), -7d, -24h, -30m, -90s, -2w (before now), or now. --to is now when not\n"
           "given.\n"
           "\n"
           "Exit status: 0 when everything was done, 1 when a file or the archive\n"
           "failed (the other files are still done), 2 on a usage error.\n";
}

} // namespace vantorel::archiver
