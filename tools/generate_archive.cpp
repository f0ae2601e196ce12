// SPDX-License-Identifier: GPL-3.0-or-later
// generate-archive: fills an archive with years of realistic passes, for the
// archive's benchmarks and for trying the archive window on something large.
//
//   generate-archive [--records N] [--years Y] [--stations S] [--seed S] LOCATION
//
// Defaults: 10,000,000 records over 5 years, 8 passes a day, up to 10
// stations. LOCATION is a SQLite file or a postgresql:// URI; it must hold no
// archive yet.
//
// Each pass lasts as long as its share of the records takes at one frame a
// second (EPS and Radio packets in turn, a Status packet every tenth), and is
// heard by one to S stations: one of them from rise to set, the others each
// from its own rise to its own set, every one losing a frame now and then,
// with its clock a little off. Every station writes a KISS
// log a month, and the logs are imported as a station would import them, so
// one transmission heard by several stations becomes one frame with several
// receptions. The values follow a small model: a battery that charges in the
// sun and ages over the years, solar current with the orbit, temperatures
// with the seasons. The same options give the same archive on every machine.
#include "archive/archive.h"
#include "archive/archive_statistics.h"
#include "archive/log_import.h"
#include "core/utc_time.h"
#include "tools/kiss_log_builder.h"
#include "tools/splitmix64.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vantorel;

constexpr int PassesPerDay = 8;
constexpr std::int64_t Day = 86'400;
// The first pass: 2025-01-01 00:40:00 UTC.
constexpr std::int64_t FirstPassStart = 1'735'692'000;

struct Options {
    std::uint64_t records = 10'000'000;
    std::uint64_t years = 5;
    std::uint64_t stations = 10;
    std::uint64_t seed = 20250101;
    std::string location;
};

constexpr std::string_view Usage = "Usage: generate-archive [--records N] [--years Y] "
                                   "[--stations S] [--seed S] LOCATION\n";

bool parseNumber(std::string_view text, std::uint64_t& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc{} && result.ptr == text.data() + text.size() && value > 0;
}

bool parseArguments(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        std::uint64_t* value = argument == "--records"    ? &options.records
                               : argument == "--years"    ? &options.years
                               : argument == "--stations" ? &options.stations
                               : argument == "--seed"     ? &options.seed
                                                          : nullptr;
        if (value != nullptr) {
            if (i + 1 >= argc || !parseNumber(argv[++i], *value)) {
                return false;
            }
        } else if (options.location.empty() && !argument.starts_with('-')) {
            options.location = argument;
        } else {
            return false;
        }
    }
    return !options.location.empty() && options.stations <= 26;
}

class Random final {
public:
    explicit Random(std::uint64_t seed)
        : m_generator(seed) {}
    std::uint64_t next() { return m_generator.next(); }
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }
    double unit() { return m_generator.unit(); }

private:
    tools::SplitMix64 m_generator;
};

std::uint16_t clampWord(double value) {
    return static_cast<std::uint16_t>(std::clamp(value, 0.0, 65535.0));
}

// One transmission of a pass: when, and its information field.
struct Transmission {
    std::int64_t ms;
    std::string information;
};

// The spacecraft's telemetry at a time of the mission.
class Spacecraft final {
public:
    explicit Spacecraft(std::uint64_t seed)
        : m_random(seed) {}

    std::string information(std::int64_t seconds, int number, double elevation) {
        const double years = static_cast<double>(seconds - FirstPassStart) / (365.25 * Day);
        const double orbit = static_cast<double>(seconds % 5700) / 5700.0 * 2 * M_PI;
        const bool sunlit = std::sin(orbit) > -0.35;
        const double season =
            std::sin(static_cast<double>(seconds % (365 * Day)) / (365.0 * Day) * 2 * M_PI);
        if (number % 10 == 9) {
            return tools::statusInformationField(
                static_cast<std::uint16_t>((seconds - FirstPassStart) % 65536));
        }
        if (number % 2 == 0) {
            tools::EpsFields eps;
            // The battery ages: 0.05 V a year off its charged voltage.
            const double battery = (sunlit ? 8.15 : 7.65) - 0.05 * years + noise(0.02);
            for (std::size_t cell = 0; cell < 3; ++cell) {
                eps.words[cell] = clampWord((battery / 2 + noise(0.01)) * 1000);
            }
            eps.words[3] = clampWord(180 + noise(20));
            eps.words[4] =
                clampWord(sunlit ? 900 * (0.6 + 0.4 * std::cos(orbit * 3)) + noise(25) : 0);
            eps.words[5] = clampWord(140 + noise(15));
            eps.words[6] = clampWord(battery * 1000);
            for (std::size_t i = 7; i < eps.words.size(); ++i) {
                eps.words[i] = clampWord(50 + 10 * static_cast<double>(i) + noise(5));
            }
            const double temperature = 12 + 8 * season + (sunlit ? 6 : -4);
            for (auto& sensor : eps.temperatures) {
                sensor = static_cast<std::uint8_t>(
                    static_cast<int>(std::lround(temperature + noise(1.5))));
            }
            return tools::epsInformationField(eps);
        }
        tools::RadioFields radio;
        radio.words[0] = clampWord(512 + 400 * std::cos(elevation) + noise(8));  // Doppler
        radio.words[1] = clampWord(300 + 500 * std::sin(elevation) + noise(20)); // RSSI
        radio.words[2] = clampWord(40 + noise(3));
        radio.words[3] = clampWord(200 + noise(4));
        radio.words[4] = clampWord(1200 + noise(30));
        radio.words[5] = clampWord(300 + noise(10));
        radio.words[6] = clampWord((30 + 6 * season + 50) / 0.32258 + noise(3)); // PA Temp
        radio.words[7] = clampWord(47500 + noise(200));
        radio.words[8] =
            clampWord(static_cast<double>((seconds - FirstPassStart) % 16'777'216) / 337);
        return tools::radioInformationField(radio);
    }

private:
    double noise(double amplitude) { return (m_random.unit() - m_random.unit()) * amplitude; }

    Random m_random;
};

// One station's month: its log, with a timestamp frame each new second of its clock.
struct StationLog {
    tools::KissLogBuilder log;
    std::int64_t stampedSecond = -1;
    std::int64_t frames = 0;
};

std::string callsignOf(std::size_t station) {
    return "QZ" + std::to_string(station + 1) + std::string(1, static_cast<char>('A' + station)) +
           "GS";
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseArguments(argc, argv, options)) {
        std::fputs(Usage.data(), stderr);
        return 2;
    }
    const auto location = archive::ArchiveLocation::fromText(options.location);
    std::string error;
    auto opened = archive::Archive::open(*location, archive::Archive::Access::Create, error);
    if (!opened) {
        std::fprintf(stderr, "generate-archive: %s: %s\n", location->displayText().c_str(),
                     error.c_str());
        return 1;
    }
    archive::ArchiveStatistics statistics;
    if (!archive::readStatistics(*opened, statistics, error) || statistics.frames > 0) {
        std::fprintf(stderr, "generate-archive: %s already holds frames\n",
                     location->displayText().c_str());
        return 1;
    }

    const std::int64_t days = static_cast<std::int64_t>(options.years) * 365;
    const std::int64_t passes = days * PassesPerDay;
    const auto framesPerPass =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(options.records) / passes);
    Random random(options.seed);
    Spacecraft spacecraft(options.seed ^ 0x5A5A5A5AULL);
    std::vector<std::int64_t> clockOffsetMs(options.stations);
    for (auto& offset : clockOffsetMs) {
        offset = static_cast<std::int64_t>(random.below(1500));
    }

    const auto started = std::chrono::steady_clock::now();
    std::int64_t transmissions = 0;
    std::int64_t receptions = 0;
    int number = 0;
    for (std::int64_t monthStart = 0; monthStart < days; monthStart += 30) {
        std::vector<StationLog> logs(options.stations);
        for (std::int64_t day = monthStart; day < std::min(days, monthStart + 30); ++day) {
            for (int pass = 0; pass < PassesPerDay; ++pass) {
                const std::int64_t start = FirstPassStart + day * Day +
                                           pass * (Day / PassesPerDay) +
                                           static_cast<std::int64_t>(random.below(1200));
                // Which stations hear it, and from when to when of its frames.
                const auto heard = 1 + random.below(options.stations);
                std::vector<std::size_t> stations(options.stations);
                for (std::size_t i = 0; i < stations.size(); ++i) {
                    stations[i] = i;
                }
                for (std::size_t i = stations.size(); i > 1; --i) {
                    std::swap(stations[i - 1], stations[random.below(i)]);
                }
                stations.resize(heard);
                // The first of them is the mission's own station, which hears
                // the pass from rise to set.
                std::vector<std::pair<std::int64_t, std::int64_t>> spans{{0, framesPerPass}};
                for (std::size_t i = 1; i < heard; ++i) {
                    const auto rise = static_cast<std::int64_t>(
                        random.below(static_cast<std::uint64_t>(framesPerPass / 4 + 1)));
                    const auto set =
                        framesPerPass - static_cast<std::int64_t>(random.below(
                                            static_cast<std::uint64_t>(framesPerPass / 4 + 1)));
                    spans.emplace_back(rise, set);
                }
                for (std::int64_t frame = 0; frame < framesPerPass; ++frame, ++number) {
                    const double elevation =
                        M_PI * static_cast<double>(frame) / static_cast<double>(framesPerPass);
                    const std::int64_t ms =
                        (start + frame) * 1000 + static_cast<std::int64_t>(random.below(400));
                    const std::string information =
                        spacecraft.information(start + frame, number, elevation);
                    ++transmissions;
                    for (std::size_t i = 0; i < heard; ++i) {
                        if (frame < spans[i].first || frame >= spans[i].second ||
                            random.below(40) == 0) {
                            continue;
                        }
                        StationLog& station = logs[stations[i]];
                        const std::int64_t second = (ms + clockOffsetMs[stations[i]]) / 1000;
                        if (second != station.stampedSecond) {
                            station.log.timestamp(core::utcTimestampText(core::UtcMilliseconds{
                                                      std::chrono::seconds{second}}) +
                                                  ";437.505 MHz;" + callsignOf(stations[i]));
                            station.stampedSecond = second;
                        }
                        station.log.data(information);
                        ++station.frames;
                        ++receptions;
                    }
                }
            }
        }
        for (std::size_t station = 0; station < logs.size(); ++station) {
            if (logs[station].frames == 0) {
                continue;
            }
            const std::string& bytes = logs[station].log.bytes();
            archive::LogImport import(*opened, callsignOf(station));
            const std::string name = "generated/" + callsignOf(station) + "/month-" +
                                     std::to_string(monthStart / 30 + 1) + ".kss";
            const auto result = import.importBytes(
                {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, name);
            if (!result.ok) {
                std::fprintf(stderr, "generate-archive: %s: %s\n", name.c_str(),
                             result.errorString.c_str());
                return 1;
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::fprintf(
            stderr, "\rmonth %lld of %lld: %lld frames, %lld receptions, %.0f s",
            static_cast<long long>(monthStart / 30 + 1), static_cast<long long>((days + 29) / 30),
            static_cast<long long>(transmissions), static_cast<long long>(receptions), seconds);
    }
    std::fputs("\n", stderr);
    if (!archive::readStatistics(*opened, statistics, error)) {
        std::fprintf(stderr, "generate-archive: %s\n", error.c_str());
        return 1;
    }
    std::printf(
        "%lld frames (%lld EPS, %lld Radio, %lld Status records), %lld receptions, "
        "%lld passes, %lld bytes on disk (%.1f a frame)\n",
        static_cast<long long>(statistics.frames), static_cast<long long>(statistics.records[0]),
        static_cast<long long>(statistics.records[1]),
        static_cast<long long>(statistics.records[2]),
        static_cast<long long>(statistics.receptions), static_cast<long long>(statistics.passes),
        static_cast<long long>(statistics.bytesOnDisk),
        static_cast<double>(statistics.bytesOnDisk) /
            static_cast<double>(std::max<std::int64_t>(1, statistics.frames)));
    return 0;
}
