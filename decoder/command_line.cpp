#include "command_line.h"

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
        if (argument == "--help" || argument == "-h") {
            result.command = Command::Help;
            return result;
        }
        if (argument == "--version") {
            result.command = Command::Version;
            return result;
        }
        if (argument == "--hexdump") {
            options.hexDump = true;
            continue;
        }

        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        std::optional<std::string>* path = name == "--csv"    ? &options.csvPath
                                           : name == "--json" ? &options.jsonPath
                                                              : nullptr;
        if (path == nullptr) {
            return usageError("unknown option '" + std::string(name) + "'");
        }
        if (path->has_value()) {
            return usageError(std::string(name) + " given more than once");
        }
        if (equals != std::string_view::npos) {
            *path = std::string(argument.substr(equals + 1));
        } else if (i + 1 < arguments.size()) {
            *path = std::string(arguments[++i]);
        } else {
            return usageError(std::string(name) + " needs a PATH");
        }
        if ((*path)->empty()) {
            return usageError(std::string(name) + " needs a PATH");
        }
    }

    if (options.files.empty()) {
        return usageError("no KISS log given");
    }
    return result;
}

std::string_view usageText() {
    return "Usage: vantorel-decode [--hexdump] [--csv PATH] [--json PATH] FILE...\n"
           "Try 'vantorel-decode --help' for more information.\n";
}

std::string_view helpText() {
    return "Usage: vantorel-decode [--hexdump] [--csv PATH] [--json PATH] FILE...\n"
           "Decode KISS log files of the Vantorel downlink without a window.\n"
           "\n"
           "The files are read in the order given, as one selection: the record counts\n"
           "start at 0 once, and the station timestamp carries from file to file.\n"
           "\n"
           "  --hexdump     write every data frame's hex-dump line to standard output\n"
           "  --csv PATH    write the EPS table as CSV (\";\" after every field, CR LF,\n"
           "                \".\" as decimal separator)\n"
           "  --json PATH   write every stored record as one JSON object per line\n"
           "  --help        show this text and exit\n"
           "  --version     show the version and exit\n"
           "\n"
           "A PATH of \"-\" is standard output; there the hex dump and the JSON lines\n"
           "interleave in decode order and the CSV follows at the end. Output files\n"
           "replace earlier ones only once they are complete. The record counts, and\n"
           "any packets dropped because their table was full, go to standard error.\n"
           "\n"
           "Exit status: 0 when every file was read and every output written, 1 when a\n"
           "file could not be read or an output not written, 2 on a usage error.\n";
}

} // namespace vantorel::decoder
