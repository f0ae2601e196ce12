// The command line of the headless decoder:
//
//   vantorel-decode [--hexdump] [--csv PATH] [--json PATH] FILE...
//
// "--csv=PATH" and "--json=PATH" are accepted too, and "--" ends the options so
// that a log whose name starts with "-" can be read. PATH "-" is standard
// output.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::decoder {

struct DecodeOptions {
    bool hexDump = false;
    std::optional<std::string> csvPath;
    std::optional<std::string> jsonPath;
    // In the order given: they are read as one selection.
    std::vector<std::string> files;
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
