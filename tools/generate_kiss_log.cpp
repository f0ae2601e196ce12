// SPDX-License-Identifier: GPL-3.0-or-later
// generate-kiss-log: writes a KISS log of any size, the same bytes on every
// machine, for benchmarks and trials of large files.
//
//   generate-kiss-log [--frames N | --bytes N] [--eps-only] [--seed S] OUTPUT
//
// The log is what a station writes during a pass: a timestamp frame
// ("2015-07-13 12:00:00 UTC;437.505 MHz") before every 16 data frames, the
// clock advancing a few seconds per frame, and data frames that are EPS
// packets (36-byte information field), with Radio and Status packets in between
// unless --eps-only is given. --frames counts data frames; --bytes writes whole
// frames until the log holds at least N bytes. OUTPUT "-" is standard output.
//
// Values come from std::mt19937_64 with a fixed seed; its output is fixed by the
// C++ standard, and no standard distribution (whose results may differ between
// libraries) is used.
#include "core/kiss_encoder.h"
#include "tools/kiss_log_builder.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

namespace {

using namespace vantorel;

constexpr int DataFramesPerTimestamp = 16;
// Frames are written in batches of this many, so the log is never all in memory.
constexpr int FramesPerBatch = 4096;

struct Options {
    std::uint64_t limit = 0;
    bool limitIsBytes = false;
    bool epsOnly = false;
    std::uint64_t seed = 20150713;
    std::string output;
};

constexpr std::string_view Usage =
    "Usage: generate-kiss-log [--frames N | --bytes N] [--eps-only] [--seed S] OUTPUT\n";

bool parseNumber(std::string_view text, std::uint64_t& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc{} && result.ptr == text.data() + text.size();
}

bool parseArguments(int argc, char** argv, Options& options) {
    bool haveLimit = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if ((argument == "--frames" || argument == "--bytes") && hasValue && !haveLimit) {
            options.limitIsBytes = argument == "--bytes";
            haveLimit = parseNumber(argv[++i], options.limit);
            if (!haveLimit) {
                return false;
            }
        } else if (argument == "--seed" && hasValue) {
            if (!parseNumber(argv[++i], options.seed)) {
                return false;
            }
        } else if (argument == "--eps-only") {
            options.epsOnly = true;
        } else if (options.output.empty() && (argument == "-" || !argument.starts_with('-'))) {
            options.output = argument;
        } else {
            return false;
        }
    }
    return haveLimit && !options.output.empty();
}

class LogGenerator final {
public:
    explicit LogGenerator(const Options& options)
        : m_random(options.seed)
        , m_epsOnly(options.epsOnly) {}

    // Appends the next data frame, and before it a timestamp frame when one is due.
    void appendFrame(tools::KissLogBuilder& builder) {
        if (m_dataFrames % DataFramesPerTimestamp == 0) {
            builder.timestamp(timestampText());
        }
        ++m_dataFrames;
        m_seconds += 1 + below(4);

        const std::uint64_t kind = m_epsOnly ? 0 : below(20);
        if (kind < 15) {
            builder.eps(epsFields());
        } else if (kind < 19) {
            builder.radio(radioFields());
        } else {
            builder.status(static_cast<std::uint16_t>(m_seconds & 0xFFFF));
        }
    }

private:
    std::uint64_t below(std::uint64_t bound) { return m_random() % bound; }
    std::uint16_t word(std::uint64_t low, std::uint64_t span) {
        return static_cast<std::uint16_t>(low + below(span));
    }

    std::string timestampText() const {
        using namespace std::chrono;
        const sys_seconds start = sys_days{year{2015} / July / 13} + hours{12};
        const sys_seconds now = start + seconds{m_seconds};
        const sys_days day = floor<days>(now);
        const year_month_day date{day};
        const hh_mm_ss<seconds> time{now - day};
        std::array<char, 64> text{};
        std::snprintf(text.data(), text.size(), "%04d-%02u-%02u %02ld:%02ld:%02ld UTC;437.505 MHz",
                      static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                      static_cast<unsigned>(date.day()), static_cast<long>(time.hours().count()),
                      static_cast<long>(time.minutes().count()),
                      static_cast<long>(time.seconds().count()));
        return text.data();
    }

    tools::EpsFields epsFields() {
        tools::EpsFields fields;
        for (std::size_t i = 0; i < 3; ++i) {
            fields.words[i] = word(3300, 900); // battery cells, mV
        }
        fields.words[3] = word(0, 600);     // Current #1
        fields.words[4] = word(0, 1500);    // Solar Current
        fields.words[5] = word(0, 600);     // Current #2
        fields.words[6] = word(6800, 1600); // Batt Voltage, mV
        for (std::size_t i = 7; i < fields.words.size(); ++i) {
            fields.words[i] = word(0, 1024);
        }
        for (auto& temperature : fields.temperatures) {
            // -20..+59 C as a signed byte.
            temperature = static_cast<std::uint8_t>(static_cast<int>(below(80)) - 20);
        }
        return fields;
    }

    tools::RadioFields radioFields() {
        tools::RadioFields fields;
        for (auto& value : fields.words) {
            value = word(0, 1024);
        }
        fields.words[8] = static_cast<std::uint16_t>((m_seconds / 337) & 0xFFFF);
        return fields;
    }

    std::mt19937_64 m_random;
    bool m_epsOnly;
    std::uint64_t m_dataFrames = 0;
    std::int64_t m_seconds = 0;
};

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseArguments(argc, argv, options)) {
        std::fputs(Usage.data(), stderr);
        return 2;
    }
    const bool toStandardOutput = options.output == "-";
    std::FILE* out = toStandardOutput ? stdout : std::fopen(options.output.c_str(), "wb");
    if (out == nullptr) {
        std::perror(options.output.c_str());
        return 1;
    }

    LogGenerator generator(options);
    std::uint64_t frames = 0;
    std::uint64_t bytes = 0;
    const auto done = [&] {
        return (options.limitIsBytes ? bytes : frames) >= options.limit;
    };
    while (!done()) {
        tools::KissLogBuilder builder;
        for (int i = 0; i < FramesPerBatch && !done(); ++i) {
            const std::size_t before = builder.bytes().size();
            generator.appendFrame(builder);
            bytes += builder.bytes().size() - before;
            ++frames;
        }
        std::fwrite(builder.bytes().data(), 1, builder.bytes().size(), out);
    }

    const bool flushed = std::fflush(out) == 0 && !std::ferror(out);
    const bool closed = toStandardOutput || std::fclose(out) == 0;
    if (!flushed || !closed) {
        std::perror(options.output.c_str());
        return 1;
    }
    return 0;
}
