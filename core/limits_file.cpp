// SPDX-License-Identifier: GPL-3.0-or-later
#include "limits_file.h"

#include "channel_name.h"
#include "number_text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::core {
namespace {

// Strips spaces, tabs and carriage returns from both ends, so a line of a CRLF file loses its
// trailing '\r'; newlines never reach here because parseLimits splits on them first.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r';
    };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// ASCII-only lowering that ignores the locale; every byte outside A to Z passes through unchanged.
std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

// Names in problems are quoted; a garbage line stays one readable line.
std::string quoted(std::string_view text) {
    // Keeps at most the first 60 bytes, and shows each control byte and DEL as '?'.
    std::string out = "'";
    for (const char c : text.substr(0, 60)) {
        const auto byte = static_cast<unsigned char>(c);
        out += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return out + (text.size() > 60 ? "…'" : "'");
}

// Matches case-insensitively by lowering the name and comparing it with each key's name in enum
// order; the first match wins, and no match gives nullopt.
std::optional<LimitKey> keyNamed(std::string_view name) {
    const std::string lower = lowerCase(name);
    for (int k = 0; k < LimitKeyCount; ++k) {
        if (lower == limitKeyName(static_cast<LimitKey>(k))) {
            return static_cast<LimitKey>(k);
        }
    }
    return std::nullopt;
}

// The whole text must parse: "6.9V" stops early and fails, and so does an empty value. A value out
// of range fails through from_chars, and "inf" or "nan" parse but are rejected by isfinite.
// from_chars also takes no leading '+', so "+6.9" fails.
std::optional<double> numberOf(std::string_view text) {
    double value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || failure != std::errc{} || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Where each threshold of a channel was set, to report the later of two
// that contradict each other.
using SetAt = std::array<std::array<int, LimitKeyCount>, ChannelCount>;

// Checks four pairs per channel: each of red_low and yellow_low against each of yellow_high and
// red_high. A pair is checked only when both are set, and equal values pass. A reset in one pair
// is seen by the pairs checked after it.
void dropContradictions(LimitsReading& reading, const SetAt& setAt) {
    for (int channel = 0; channel < ChannelCount; ++channel) {
        ChannelLimit& limit = reading.limits[channel];
        for (const LimitKey low : {LimitKey::RedLow, LimitKey::YellowLow}) {
            for (const LimitKey high : {LimitKey::YellowHigh, LimitKey::RedHigh}) {
                if (!limit[low] || !limit[high] || *limit[low] <= *limit[high]) {
                    continue;
                }
                const int lowLine =
                    setAt[static_cast<std::size_t>(channel)][static_cast<std::size_t>(low)];
                const int highLine =
                    setAt[static_cast<std::size_t>(channel)][static_cast<std::size_t>(high)];
                const LimitKey dropped = lowLine > highLine ? low : high;
                reading.problems.push_back(
                    {std::max(lowLine, highLine),
                     std::string(limitKeyName(low)) + ' ' + plainDecimalText(*limit[low]) +
                         " is above " + std::string(limitKeyName(high)) + ' ' +
                         plainDecimalText(*limit[high]) + " of " +
                         std::string(ChannelCatalogue::caption(channel)) + " (channel " +
                         std::to_string(channel) + "); " + std::string(limitKeyName(dropped)) +
                         " is not applied"});
                limit[dropped].reset();
            }
        }
    }
    // Contradictions are appended after all parse problems, so sorting by line merges them into
    // file order; the sort is stable, so problems on the same line keep their order.
    std::stable_sort(
        reading.problems.begin(), reading.problems.end(),
        [](const LimitsProblem& a, const LimitsProblem& b) { return a.line < b.line; });
}

} // namespace

LimitsReading parseLimits(std::string_view text) {
    LimitsReading reading;
    SetAt setAt{};
    std::vector<int> section;
    bool inSection = false;
    // Counts every line, blank and comment lines included, so problem numbers match the lines of
    // the file as seen in an editor.
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        const std::string_view line = trimmed(raw);
        // Comments start only at the beginning of a line; a '#' after a value stays part of it and
        // makes it fail as a number.
        if (line.empty() || line.front() == '#' || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            // A broken header still opens a section, but one with no channels, so the keys after
            // it are applied nowhere and draw no "comes before any [channel]" problem.
            if (line.back() != ']') {
                reading.problems.push_back({number, "a section is closed with ']'"});
                inSection = true;
                section.clear();
                continue;
            }
            const std::string_view name = trimmed(line.substr(1, line.size() - 2));
            inSection = true;
            // One header may name several channels; every key up to the next header applies to
            // each of them. An unknown name also leaves the section empty.
            section = channelsNamed(name);
            if (section.empty()) {
                reading.problems.push_back({number, isChannelNumberText(name)
                                                        ? "there is no channel " +
                                                              std::string(name) +
                                                              " (channels are 0 to " +
                                                              std::to_string(ChannelCount - 1) + ")"
                                                        : "unknown channel " + quoted(name)});
            }
            continue;
        }
        // Splits at the first '='. Any later '=' stays in the value, which then fails as a number.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            reading.problems.push_back(
                {number, quoted(line) + " is neither a [channel] nor a key = value"});
            continue;
        }
        const std::string_view name = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        const auto key = keyNamed(name);
        if (!key) {
            reading.problems.push_back({number, "unknown key " + quoted(name) +
                                                    " (the keys are red_low, yellow_low, "
                                                    "yellow_high and red_high)"});
            continue;
        }
        const auto threshold = numberOf(value);
        if (!threshold) {
            reading.problems.push_back({number, std::string(limitKeyName(*key)) + ": " +
                                                    quoted(value) +
                                                    " is not a number (write it as 6.9)"});
            continue;
        }
        // The key and the value are checked first, so a line before any section that has a bad key
        // or value reports that problem instead.
        if (!inSection) {
            reading.problems.push_back(
                {number, std::string(limitKeyName(*key)) + " comes before any [channel]"});
            continue;
        }
        // A later line overrides an earlier one for the same channel and key, and setAt keeps the
        // later line for dropContradictions.
        for (const int channel : section) {
            reading.limits[channel][*key] = *threshold;
            setAt[static_cast<std::size_t>(channel)][static_cast<std::size_t>(*key)] = number;
        }
    }
    dropContradictions(reading, setAt);
    return reading;
}

// Fills reading only on success; on any failure it returns false with error set and leaves reading
// as it was.
bool readLimitsFile(const std::string& path, LimitsReading& reading, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat status {};
    // When fstat itself fails, status stays zeroed, so S_ISDIR is false and the message comes from
    // fstat's errno.
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? "it is a folder" : std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Read up to one byte past the largest limits file, to know it is larger.
    std::string text(MaxLimitsFileSize + 1, '\0');
    std::size_t size = 0;
    // Loops because read may return fewer bytes than asked for. It stops at end of file or once
    // the buffer, one byte larger than the limit, is full.
    while (size < text.size()) {
        const ssize_t got = ::read(fd, text.data() + size, text.size() - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (size > MaxLimitsFileSize) {
        error = "larger than 1 MiB, which no limits file is";
        return false;
    }
    text.resize(size);
    // The text may hold NUL bytes; they are treated as ordinary characters of a line.
    reading = parseLimits(text);
    return true;
}

// Following the XDG base-directory rule, XDG_CONFIG_HOME counts only when it is an absolute path;
// otherwise HOME/.config is used, and nullopt results when HOME is unset or empty.
std::optional<std::string> defaultLimitsPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return std::string(config) + "/vantorel/limits.ini";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.config/vantorel/limits.ini";
    }
    return std::nullopt;
}

// An explicitly named file must exist. A missing default file is no error: the result is true,
// with an empty reading and an empty path.
bool loadOperatorLimits(const std::optional<std::string>& named, LimitsReading& reading,
                        std::string& path, std::string& error) {
    reading = {};
    path.clear();
    if (named) {
        path = *named;
    } else if (const auto standard = defaultLimitsPath()) {
        struct stat status {};
        // Only a missing file is skipped. Any other stat failure falls through to readLimitsFile,
        // which reports why the open failed.
        if (::stat(standard->c_str(), &status) != 0 && errno == ENOENT) {
            return true;
        }
        path = *standard;
    } else {
        return true;
    }
    return readLimitsFile(path, reading, error);
}

// Formats a problem as "path:line: text", for example "limits.ini:12: unknown key 'x' ...".
std::string limitsProblemText(std::string_view path, const LimitsProblem& problem) {
    return std::string(path) + ':' + std::to_string(problem.line) + ": " + problem.text;
}

} // namespace vantorel::core
