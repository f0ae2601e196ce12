// SPDX-License-Identifier: GPL-3.0-or-later
// generate-sample-pass FILE
//
// Writes the sample log shipped with the program: one pass of the spacecraft
// over the ground station, as the station records it, from rise to set in
// about twelve minutes.
//
// The station writes a timestamp frame every 4 s,
// "2026-11-21 10:12:30 UTC;437.5123 MHz;QZ9GS" (time, receive frequency with
// the Doppler shift, station). The spacecraft sends an EPS packet every 6 s, a
// Radio packet 3 s after each and a Status packet every 30 s; low over the
// horizon some of them are lost. The values follow a small model: a circular
// orbit 540 km up passing the station with a culmination near 65 degrees, a
// slow tumble that sweeps the sun over the solar panels, eclipse entry in the
// last third of the pass, a battery that charges in the sun and sags in the
// shadow, and temperatures that follow. Three recording faults are kept in:
// a stray byte between two frames, a run of FENDs, and a last frame cut off
// when the recording stopped.
//
// The output must be identical byte for byte on every machine, because a test
// compares it with the committed sample. So the model uses only +, -, *, / and
// sqrt on doubles (which IEEE 754 rounds exactly), its own sine and logarithm
// series instead of the C library's, integer time arithmetic and a fixed-seed
// random generator; the build turns off contraction into fused multiply-adds.
#include "tools/kiss_log_builder.h"
#include "tools/splitmix64.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

namespace {

using vantorel::tools::EpsFields;
using vantorel::tools::KissLogBuilder;
using vantorel::tools::RadioFields;

constexpr double Pi = 3.14159265358979323846;

// The sequence of tools/splitmix64.h, with the shapes of noise the model wants.
class Random final {
public:
    explicit Random(std::uint64_t seed)
        : m_generator(seed) {}

    std::uint64_t next() { return m_generator.next(); }
    // A whole number in -amplitude..amplitude, roughly bell-shaped.
    int noise(int amplitude) {
        const auto span = static_cast<std::uint64_t>(amplitude) + 1;
        const auto a = static_cast<int>(next() % span);
        const auto b = static_cast<int>(next() % span);
        return a - b;
    }
    // True with the given probability (0..1).
    bool chance(double probability) {
        return static_cast<double>(next() >> 11) < probability * 9007199254740992.0;
    }

private:
    vantorel::tools::SplitMix64 m_generator;
};

double sine(double x) {
    // Reduce to -pi..pi, then the Taylor series, which is exact enough there.
    const double turns = std::floor((x + Pi) / (2.0 * Pi));
    x -= turns * 2.0 * Pi;
    double term = x;
    double sum = x;
    for (int n = 1; n < 14; ++n) {
        term = -term * x * x / static_cast<double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

double cosine(double x) {
    return sine(x + Pi / 2.0);
}

double log10Of(double x) {
    // x = m * 2^e with m in [0.5, 1): ln x = e ln 2 + 2 atanh((m - 1) / (m + 1)).
    int exponent = 0;
    const double mantissa = std::frexp(x, &exponent);
    const double z = (mantissa - 1.0) / (mantissa + 1.0);
    double power = z;
    double series = 0.0;
    for (int n = 1; n < 60; n += 2) {
        series += power / static_cast<double>(n);
        power *= z * z;
    }
    constexpr double Ln2 = 0.69314718055994530942;
    constexpr double Ln10 = 2.30258509299404568402;
    return (static_cast<double>(exponent) * Ln2 + 2.0 * series) / Ln10;
}

std::uint16_t rawWord(double value) {
    const double rounded = std::floor(value + 0.5);
    return static_cast<std::uint16_t>(rounded < 0.0 ? 0.0 : rounded > 65535.0 ? 65535.0 : rounded);
}

std::uint8_t rawSignedByte(double value) {
    const auto whole = static_cast<int>(std::floor(value + 0.5));
    return static_cast<std::uint8_t>(whole & 0xFF);
}

// Where the spacecraft is seen from the station at one moment of the pass.
struct Geometry {
    double rangeKm = 0.0;
    double sinElevation = 0.0;
    double rangeRateKmS = 0.0;
};

// A circular orbit in a plane tilted by CrossTrack from the station's zenith,
// the Earth not turning under it for these few minutes. The station sits at
// R(1, 0, 0); the spacecraft at r(cos b cos t, sin t, sin b cos t), t its angle
// from the point of closest approach.
Geometry passGeometry(double secondsFromCulmination) {
    constexpr double EarthRadiusKm = 6371.0;
    constexpr double OrbitRadiusKm = EarthRadiusKm + 540.0;
    constexpr double GravityKm3S2 = 398600.4418;
    constexpr double CrossTrack = 0.034;
    const double angularRate =
        std::sqrt(GravityKm3S2 / (OrbitRadiusKm * OrbitRadiusKm * OrbitRadiusKm));
    const double angle = angularRate * secondsFromCulmination;
    const double cosB = cosine(CrossTrack);
    const double sinB = sine(CrossTrack);
    const double x = OrbitRadiusKm * cosB * cosine(angle) - EarthRadiusKm;
    const double y = OrbitRadiusKm * sine(angle);
    const double z = OrbitRadiusKm * sinB * cosine(angle);
    Geometry g;
    g.rangeKm = std::sqrt(x * x + y * y + z * z);
    g.sinElevation = x / g.rangeKm;
    g.rangeRateKmS = EarthRadiusKm * OrbitRadiusKm * angularRate * cosB * sine(angle) / g.rangeKm;
    return g;
}

constexpr int LogSeconds = 744;
constexpr int CulminationSecond = 372;
constexpr int EclipseSecond = 506;
constexpr int PenumbraSeconds = 9;
constexpr int StartOfDaySeconds = 10 * 3600 + 12 * 60 + 30;
constexpr double SpeedOfLightKmS = 299792.458;
constexpr double DownlinkHz = 437505000.0;
constexpr double UplinkHz = 145912500.0;

std::string timestampText(int second, double receiveHz) {
    const int ofDay = StartOfDaySeconds + second;
    const auto hundredHz = static_cast<long long>(std::floor(receiveHz / 100.0 + 0.5));
    char text[64];
    std::snprintf(text, sizeof text, "2026-11-21 %02d:%02d:%02d UTC;%lld.%04lld MHz;QZ9GS",
                  ofDay / 3600, ofDay / 60 % 60, ofDay % 60, hundredHz / 10000, hundredHz % 10000);
    return text;
}

// The spacecraft's state, stepped once a second.
class Spacecraft final {
public:
    void step(int second, Random& random) {
        m_second = second;
        const double sunlit =
            second < EclipseSecond ? 1.0
            : second >= EclipseSecond + PenumbraSeconds
                ? 0.0
                : 1.0 - static_cast<double>(second - EclipseSecond) / PenumbraSeconds;
        m_sunlit = sunlit;
        // The tumble turns the X and Y panels through the sun; Z sees it at a slant.
        const double spin = 2.0 * Pi * static_cast<double>(second) / 97.0 + 0.8;
        m_panelX = cosine(spin);
        m_panelY = sine(spin);
        constexpr double PanelPeakMa = 310.0;
        m_currentX = sunlit * PanelPeakMa * std::fabs(m_panelX);
        m_currentY = sunlit * PanelPeakMa * std::fabs(m_panelY);
        m_currentZ = sunlit * 95.0;
        m_solar = m_currentX + m_currentY + m_currentZ;
        // Battery: charge flows in while the panels deliver more than the load.
        constexpr double LoadMa = 215.0;
        m_batteryMa = 0.58 * m_solar - LoadMa + static_cast<double>(random.noise(4));
        m_chargeMaS += m_batteryMa;
        m_batteryV = 7.912 + 6.0e-7 * m_chargeMaS + 0.00015 * m_batteryMa;
        // Converters warm in the sun and cool in the shadow; the PA warms while it sends.
        m_converterDrift += sunlit > 0.0 ? 0.0042 : -0.0105;
        const double s = static_cast<double>(second);
        m_paTemperature = 21.4 + 9.6 * s / (s + 310.0);
    }

    EpsFields eps(Random& random) const {
        EpsFields f;
        auto panelVolts = [&](double facing) {
            // A lit panel sits near its maximum power point; a dark one shows albedo only.
            const double volts = facing > 0.12 ? 4.52 + 0.21 * facing : 0.35 + 2.9 * facing;
            return m_sunlit * volts + (1.0 - m_sunlit) * 0.04;
        };
        f.words[0] = rawWord(panelVolts(std::fabs(m_panelX)) * 1000.0 + random.noise(6));
        f.words[1] = rawWord(panelVolts(std::fabs(m_panelY)) * 1000.0 + random.noise(6));
        f.words[2] = rawWord(panelVolts(0.31) * 1000.0 + random.noise(6));
        f.words[3] = rawWord(m_currentX + random.noise(3));
        f.words[4] = rawWord(m_solar + random.noise(4));
        f.words[5] = rawWord(m_currentY + random.noise(3));
        f.words[6] = rawWord(m_batteryV * 1000.0 + random.noise(3));
        f.words[7] = rawWord(71.0 + random.noise(3));
        f.words[8] = m_sunlit > 0.5 ? 0x0503 : 0x0502;
        f.words[9] = rawWord(std::fabs(m_batteryMa) + random.noise(2));
        f.words[10] = rawWord(33.0 + random.noise(2));
        f.words[11] = rawWord(114.0 + random.noise(3));
        f.words[12] = rawWord(47.0 + random.noise(2));
        f.words[13] = rawWord(random.noise(1) > 0 ? 1.0 : 0.0);
        f.words[14] = 0;
        f.temperatures[0] = rawSignedByte(18.6 + m_converterDrift);
        f.temperatures[1] = rawSignedByte(22.3 + 1.3 * m_converterDrift);
        f.temperatures[2] = rawSignedByte(16.8 + 0.8 * m_converterDrift);
        return f;
    }

    RadioFields radio(const Geometry& g, Random& random) const {
        RadioFields f;
        constexpr double AdcCountsPerVolt = 1023.0 / 3.3;
        // The receiver's AFC voltage: 1.65 V on frequency, swinging with the
        // uplink's Doppler shift.
        const double dopplerHz = -UplinkHz * g.rangeRateKmS / SpeedOfLightKmS;
        const double afcVolts = 1.65 + dopplerHz * 0.00023;
        f.words[0] = rawWord(afcVolts * AdcCountsPerVolt + random.noise(2));
        // RSSI: about 30 mV per dB of the uplink level, which follows the free
        // space loss over the slant range, with some fading.
        const double pathLossDb =
            20.0 * log10Of(g.rangeKm) + 20.0 * log10Of(UplinkHz / 1.0e6) + 32.44;
        const double levelDbm = 52.0 - pathLossDb + 0.5 * random.noise(3);
        const double rssiVolts = 0.42 + 0.030 * (levelDbm + 124.0);
        f.words[1] = rawWord(rssiVolts * AdcCountsPerVolt);
        // Forward power near 500 mW, a little less as the PA warms.
        f.words[2] = rawWord(231.0 + random.noise(4));
        f.words[3] = rawWord(1462.0 - 0.9 * (m_paTemperature - 20.0) + random.noise(2));
        f.words[4] = rawWord(46120.0 + 18.0 * (m_paTemperature - 20.0) + random.noise(40));
        f.words[5] = rawWord(20950.0 + random.noise(30));
        f.words[6] = rawWord((m_paTemperature + 50.0) / 0.32258 + random.noise(1));
        f.words[7] = rawWord(m_batteryV * 100.0 / 0.016129 + random.noise(8));
        const double uptimeDays = 3.4166 + static_cast<double>(m_second) / 86400.0;
        f.words[8] = rawWord(uptimeDays * 256.0);
        return f;
    }

    std::uint16_t uptime() const { return static_cast<std::uint16_t>(41230 + m_second); }

private:
    int m_second = 0;
    double m_sunlit = 1.0;
    double m_panelX = 0.0;
    double m_panelY = 0.0;
    double m_currentX = 0.0;
    double m_currentY = 0.0;
    double m_currentZ = 0.0;
    double m_solar = 0.0;
    double m_batteryMa = 0.0;
    double m_chargeMaS = 0.0;
    double m_batteryV = 7.9;
    double m_converterDrift = 0.0;
    double m_paTemperature = 20.0;
};

std::string samplePass() {
    Random random(0x56414E544F52454CULL);
    Spacecraft spacecraft;
    KissLogBuilder log;
    int received = 0;
    for (int second = 0; second < LogSeconds; ++second) {
        spacecraft.step(second, random);
        const Geometry g = passGeometry(static_cast<double>(second - CulminationSecond));
        if (second % 4 == 0) {
            const double receiveHz = DownlinkHz - DownlinkHz * g.rangeRateKmS / SpeedOfLightKmS;
            log.timestamp(timestampText(second, receiveHz));
        }
        const bool eps = second % 6 == 1;
        const bool radio = second % 6 == 4;
        const bool status = second % 30 == 17;
        if (!eps && !radio && !status) {
            continue;
        }
        // Near the horizon the signal fades in and out; above a few degrees every frame arrives.
        const bool heard = g.sinElevation > 0.0 && random.chance(0.3 + 9.0 * g.sinElevation);
        if (!heard) {
            continue;
        }
        if (eps) {
            log.eps(spacecraft.eps(random));
        } else if (radio) {
            log.radio(spacecraft.radio(g, random));
        } else {
            log.status(spacecraft.uptime());
        }
        ++received;
        if (received == 40) {
            log.raw("\x7E");
        } else if (received == 95) {
            log.raw("\xC0\xC0\xC0");
        }
    }
    // The recording stopped in the middle of the last frame.
    KissLogBuilder last;
    last.eps(spacecraft.eps(random));
    log.raw(std::string_view(last.bytes()).substr(0, 31));
    return log.bytes();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::cerr << "usage: generate-sample-pass FILE\n"
                     "Writes the sample pass log (a KISS log of one pass) to FILE.\n";
        return argc == 2 ? 0 : 2;
    }
    const std::string bytes = samplePass();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    if (!out) {
        std::cerr << "generate-sample-pass: cannot open " << argv[1] << ": " << std::strerror(errno)
                  << '\n';
        return 1;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::cerr << "generate-sample-pass: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
