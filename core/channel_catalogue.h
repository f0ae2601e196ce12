// The 32 telemetry channels: number, group, caption and unit.
//
// Channel numbers are the common key of everything that deals with values:
// record values, the window's channel widgets, the chart, the CSV columns and
// the lines of the TLM report. Every caption and unit shown or written anywhere
// comes from here.
#pragma once

#include <array>
#include <string_view>

namespace vantorel::core {

enum class ChannelGroup { Eps, Radio, Status };

inline constexpr int ChannelCount = 32;
inline constexpr int GroupCount = 3;

struct Channel {
    int number;
    ChannelGroup group;
    std::string_view caption;
    // Channels without a unit have a single blank, not an empty text: the chart
    // title and the TLM report print it as such.
    std::string_view unit;
};

class ChannelCatalogue final {
public:
    ChannelCatalogue() = delete;

    // number must be 0..31.
    static constexpr const Channel& channel(int number) { return Channels[number]; }
    static constexpr ChannelGroup groupOf(int number) { return Channels[number].group; }
    static constexpr std::string_view caption(int number) { return Channels[number].caption; }
    static constexpr std::string_view unit(int number) { return Channels[number].unit; }

    // First and last channel number of a group: EPS 0..20, Radio 21..29, Status 30..31.
    static constexpr int firstChannel(ChannelGroup group) {
        return group == ChannelGroup::Eps ? 0 : group == ChannelGroup::Radio ? 21 : 30;
    }
    static constexpr int lastChannel(ChannelGroup group) {
        return group == ChannelGroup::Eps ? 20 : group == ChannelGroup::Radio ? 29 : 31;
    }

    // "EPS", "Radio", "Status": the names used in the counts text and in exports.
    static constexpr std::string_view groupName(ChannelGroup group) {
        return group == ChannelGroup::Eps     ? "EPS"
               : group == ChannelGroup::Radio ? "Radio"
                                              : "Status";
    }

    static constexpr int groupIndex(ChannelGroup group) { return static_cast<int>(group); }

private:
    static constexpr ChannelGroup Eps = ChannelGroup::Eps;
    static constexpr ChannelGroup Radio = ChannelGroup::Radio;
    static constexpr ChannelGroup Status = ChannelGroup::Status;

    // Kept one channel to a line, so the table reads like the catalogue.
    // clang-format off
    static constexpr std::array<Channel, ChannelCount> Channels{{
        {0, Eps, "BC1 Voltage", "V"},
        {1, Eps, "BC2 Voltage", "V"},
        {2, Eps, "BC3 Voltage", "V"},
        {3, Eps, "Current #1", "mA"},
        {4, Eps, "Solar Current", "mA"},
        {5, Eps, "Current #2", "mA"},
        {6, Eps, "Batt Voltage", "V"},
        {7, Eps, "Booster Curr", "mA"},
        {8, Eps, "Status CUBE", " "},
        {9, Eps, "Battery Curr", "mA"},
        {10, Eps, "CS Curr", "mA"},
        {11, Eps, "3V3 CA Curr", "mA"},
        {12, Eps, "5V CA Curr", "mA"},
        {13, Eps, "Antenna Curr", "mA"},
        {14, Eps, "HDRM Curr", "mA"},
        {15, Eps, "Conv1 Temp", "C"},
        {16, Eps, "Conv2 Temp", "C"},
        {17, Eps, "Conv3 Temp", "C"},
        {18, Eps, "Batt Temp", "C"},
        {19, Eps, "Cause Reset", " "},
        {20, Eps, "Battery mode", " "},
        {21, Radio, "Doppler f offs", "V"},
        {22, Radio, "RSSI", "V"},
        {23, Radio, "TX refl pow", "mW"},
        {24, Radio, "TX forw pow", "mW"},
        {25, Radio, "TX Curr", "mA"},
        {26, Radio, "RX Curr", "mA"},
        {27, Radio, "PA Temp", "C"},
        {28, Radio, "Batt Voltage", "V"},
        {29, Radio, "RX Uptime", "d"},
        {30, Status, "Uptime", "s"},
        {31, Status, "Status", " "},
    }};
    // clang-format on
};

} // namespace vantorel::core
