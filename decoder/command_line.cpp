// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include <algorithm>

namespace vantorel::decoder {
namespace {

CommandLine usageError(std::string error) {
    CommandLine result;
    result.command = Command::UsageError;
    result.errorString = std::move(error);
    return result;
}

} // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
    CommandLine result;
    result.command = Command::Decode;
    DecodeOptions& options = result.options;
    bool optionsEnded = false;
    std::optional<std::string> reportFormat;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            options.files.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const bool hasValue = equals != std::string_view::npos;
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

        std::optional<std::string>* value = name == "--csv"      ? &options.csvPath
                                            : name == "--json"   ? &options.jsonPath
                                            : name == "--report" ? &reportFormat
                                                                 : nullptr;
        if (value == nullptr) {
            return usageError("unknown option '" + std::string(name) + "'");
        }
        const std::string needs =
            std::string(name) + (value == &reportFormat ? " needs a FORMAT" : " needs a PATH");
        if (value->has_value()) {
            return usageError(std::string(name) + " given more than once");
        }
        if (hasValue) {
            *value = std::string(argument.substr(equals + 1));
        } else if (i + 1 < arguments.size()) {
            *value = std::string(arguments[++i]);
        } else {
            return usageError(needs);
        }
        if ((*value)->empty()) {
            return usageError(needs);
        }
    }

    if (reportFormat == "json") {
        options.report = ReportFormat::Json;
    } else if (reportFormat && *reportFormat != "text") {
        return usageError("--report takes text or json, not '" + *reportFormat + "'");
    }
    if (options.files.empty()) {
        return usageError("no KISS log given");
    }
    if (std::count(options.files.begin(), options.files.end(), "-") > 1) {
        return usageError("standard input '-' can be read only once");
    }
    return result;
}

std::string_view usageText() {
    return "Usage: vantorel-decode [--hexdump] [--csv PATH] [--json PATH] [--report FORMAT] "
           "FILE...\n"
           "Try 'vantorel-decode --help' for more information.\n";
}

std::string_view helpText() {
    return "Usage: vantorel-decode [--hexdump] [--csv PATH] [--json PATH] [--report FORMAT] "
           "FILE...\n"
           "Decode KISS log files of the Vantorel downlink without a window.\n"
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
           "A PATH of \"-\" is standard output, for one of --csv and --json; there the hex\n"
           "dump and the JSON lines interleave in decode order, and the CSV follows the\n"
           "hex dump at the end. Output files replace earlier ones only once they are\n"
           "complete; a symbolic link is followed and stays a link, and a device or FIFO\n"
           "is written in place. An output that is one of the input files (by any name)\n"
           "or that two options name is a usage error.\n"
           "\n"
           "The record counts, any packets dropped because their table was full, and the\n"
           "reading report (bytes outside frames, bad escapes, frames cut off, too long\n"
           "or empty, unknown packet types) go to standard error.\n"
           "\n"
           "Exit status: 0 when every file was read and every output written, 1 when a\n"
           "file could not be read or an output not written, 2 on a usage error. Ended\n"
           "by SIGINT, SIGTERM or SIGHUP, it removes its unfinished output files and\n"
           "ends as the signal does.\n";
}

} // namespace vantorel::decoder
