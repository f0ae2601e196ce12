// SPDX-License-Identifier: GPL-3.0-or-later
// The 32 telemetry channels in one table: for each its number, group, caption
// and unit, where its raw field sits in the packet and of what type, how the
// raw field becomes the engineering value, and how the window shows it.
//
// Channel numbers are the common key of everything that deals with values:
// record values, the window's channel widgets, the chart, the CSV columns, the
// lines of the TLM report and the JSON records. The packet decoder and the log
// builder read their layouts from here too, so a channel changes in one line.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vantorel::core {

enum class ChannelGroup { Eps, Radio, Status };

inline constexpr int ChannelCount = 32;
inline constexpr int GroupCount = 3;

// How a channel's raw field is stored in its packet.
enum class RawType {
    None,       // carried by no packet: the value stays 0
    U16,        // little-endian 16-bit word, unsigned
    SignedByte, // one byte; above 128 it stands for the byte minus 256
    Byte,       // one byte, unsigned
};

// raw -> value, in double, strictly in this order: raw * raw when square, then
// times scale, then divided by divisor, then plus offset. A step with its
// neutral figure (scale 1, divisor 1, offset 0) is left out, not done.
struct Conversion {
    bool square = false;
    double scale = 1;
    double divisor = 1;
    double offset = 0;
};

// How the record display writes a value: the decimal text of the value as it
// is, or rounded to two decimals.
enum class DisplayFormat { Plain, TwoDecimals };

// Where the window shows a channel in its group's frame: row and column,
// counted from 1. Row and column 0: in no frame (channel 31, which the window
// keeps out of sight).
struct FramePlace {
    int row;
    int column;
};

struct Channel {
    int number;
    ChannelGroup group;
    std::string_view caption;
    // Channels without a unit have a single blank, not an empty text: the chart
    // title and the TLM report print it as such.
    std::string_view unit;
    // Frame position of the raw field's first byte (0 with RawType::None).
    int position;
    RawType raw;
    Conversion conversion;
    DisplayFormat format;
    FramePlace place;
};

// Frame positions every data packet shares: the packet type, and the byte that
// must be 0 for an EPS packet to be stored. Fields start at FirstFieldPosition.
inline constexpr int InformationFieldPosition = 18;
inline constexpr int PacketTypePosition = 19;
inline constexpr int EpsSubtypePosition = 20;
inline constexpr int FirstFieldPosition = 21;

// The packet type codes, one per group.
inline constexpr std::uint8_t EpsPacketType = 0xB9;
inline constexpr std::uint8_t RadioPacketType = 0xB8;
inline constexpr std::uint8_t StatusPacketType = 0x88;

// An EPS packet is stored only from a frame of exactly this count (36
// information bytes); Radio and Status packets come in frames of any length.
inline constexpr std::int64_t EpsFrameCount = 54;

class ChannelCatalogue final {
public:
    ChannelCatalogue() = delete;

    // number must be 0..31.
    static constexpr const Channel& channel(int number) {
        return Channels[static_cast<std::size_t>(number)];
    }
    static constexpr ChannelGroup groupOf(int number) { return channel(number).group; }
    static constexpr std::string_view caption(int number) { return channel(number).caption; }
    static constexpr std::string_view unit(int number) { return channel(number).unit; }
    static constexpr DisplayFormat format(int number) { return channel(number).format; }
    static constexpr FramePlace place(int number) { return channel(number).place; }

    // First and last channel number of a group: EPS 0..20, Radio 21..29, Status 30..31.
    static constexpr int firstChannel(ChannelGroup group) {
        int number = 0;
        while (groupOf(number) != group) {
            ++number;
        }
        return number;
    }
    static constexpr int lastChannel(ChannelGroup group) {
        int number = ChannelCount - 1;
        while (groupOf(number) != group) {
            --number;
        }
        return number;
    }

    // "EPS", "Radio", "Status": the names used in the counts text and in exports.
    static constexpr std::string_view groupName(ChannelGroup group) {
        return group == ChannelGroup::Eps     ? "EPS"
               : group == ChannelGroup::Radio ? "Radio"
                                              : "Status";
    }

    // The caption of the group's frame in the window, where the Status group
    // is called "State".
    static constexpr std::string_view frameCaption(ChannelGroup group) {
        return group == ChannelGroup::Status ? "State" : groupName(group);
    }

    static constexpr std::uint8_t packetType(ChannelGroup group) {
        return group == ChannelGroup::Eps     ? EpsPacketType
               : group == ChannelGroup::Radio ? RadioPacketType
                                              : StatusPacketType;
    }

    // Bytes a raw field takes in its packet.
    static constexpr int rawSize(RawType raw) {
        return raw == RawType::None ? 0 : raw == RawType::U16 ? 2 : 1;
    }

private:
    static constexpr ChannelGroup Eps = ChannelGroup::Eps;
    static constexpr ChannelGroup Radio = ChannelGroup::Radio;
    static constexpr ChannelGroup Status = ChannelGroup::Status;
    static constexpr RawType None = RawType::None;
    static constexpr RawType U16 = RawType::U16;
    static constexpr RawType SByte = RawType::SignedByte;
    static constexpr RawType Byte = RawType::Byte;
    static constexpr DisplayFormat Plain = DisplayFormat::Plain;
    static constexpr DisplayFormat TwoDec = DisplayFormat::TwoDecimals;

    // The conversions the table uses, each with its formula.
    // clang-format off
    static constexpr Conversion AsIs{};                                              // raw
    static constexpr Conversion Milli{.divisor = 1000};                              // raw / 1000
    static constexpr Conversion AdcVolts{.scale = 3.3, .divisor = 1023};             // raw * 3.3 / 1023
    static constexpr Conversion SquareMilliwatts{.square = true, .scale = 0.000239}; // raw * raw * 0.000239
    static constexpr Conversion RadioCurrent{.scale = 0.000239};                     // raw * 0.000239
    static constexpr Conversion PaCelsius{.scale = 0.32258, .offset = -50};          // raw * 0.32258 - 50
    static constexpr Conversion RadioVolts{.scale = 0.016129, .divisor = 100};       // raw * 0.016129 / 100
    static constexpr Conversion Days{.divisor = 256};                                // raw / 256
    // clang-format on

    // Kept one channel to a line, so the table reads like the catalogue. EPS
    // channels 18..20 lie beyond the 54-position frame their packet must come
    // in, so they always read 0. The EPS places are not in channel order:
    // channel 15 sits in row 7, after channels 16..18 in row 6.
    // clang-format off
    static constexpr std::array<Channel, ChannelCount> Channels{{
        {0,  Eps,    "BC1 Voltage",    "V",  21, U16,   Milli,            Plain,  {1, 1}},
        {1,  Eps,    "BC2 Voltage",    "V",  23, U16,   Milli,            Plain,  {2, 1}},
        {2,  Eps,    "BC3 Voltage",    "V",  25, U16,   Milli,            Plain,  {1, 2}},
        {3,  Eps,    "Current #1",     "mA", 27, U16,   AsIs,             Plain,  {2, 2}},
        {4,  Eps,    "Solar Current",  "mA", 29, U16,   AsIs,             Plain,  {1, 3}},
        {5,  Eps,    "Current #2",     "mA", 31, U16,   AsIs,             Plain,  {2, 3}},
        {6,  Eps,    "Batt Voltage",   "V",  33, U16,   Milli,            Plain,  {3, 1}},
        {7,  Eps,    "Booster Curr",   "mA", 35, U16,   AsIs,             Plain,  {3, 2}},
        {8,  Eps,    "Status CUBE",    " ",  37, U16,   AsIs,             Plain,  {3, 3}},
        {9,  Eps,    "Battery Curr",   "mA", 39, U16,   AsIs,             Plain,  {4, 1}},
        {10, Eps,    "CS Curr",        "mA", 41, U16,   AsIs,             Plain,  {4, 2}},
        {11, Eps,    "3V3 CA Curr",    "mA", 43, U16,   AsIs,             Plain,  {4, 3}},
        {12, Eps,    "5V CA Curr",     "mA", 45, U16,   AsIs,             Plain,  {5, 1}},
        {13, Eps,    "Antenna Curr",   "mA", 47, U16,   AsIs,             Plain,  {5, 2}},
        {14, Eps,    "HDRM Curr",      "mA", 49, U16,   AsIs,             Plain,  {5, 3}},
        {15, Eps,    "Conv1 Temp",     "C",  51, SByte, AsIs,             Plain,  {7, 3}},
        {16, Eps,    "Conv2 Temp",     "C",  52, SByte, AsIs,             Plain,  {6, 1}},
        {17, Eps,    "Conv3 Temp",     "C",  53, SByte, AsIs,             Plain,  {6, 2}},
        {18, Eps,    "Batt Temp",      "C",  54, SByte, AsIs,             Plain,  {6, 3}},
        {19, Eps,    "Cause Reset",    " ",  55, Byte,  AsIs,             Plain,  {7, 1}},
        {20, Eps,    "Battery mode",   " ",  56, Byte,  AsIs,             Plain,  {7, 2}},
        {21, Radio,  "Doppler f offs", "V",  21, U16,   AdcVolts,         TwoDec, {1, 1}},
        {22, Radio,  "RSSI",           "V",  23, U16,   AdcVolts,         TwoDec, {1, 2}},
        {23, Radio,  "TX refl pow",    "mW", 25, U16,   SquareMilliwatts, TwoDec, {1, 3}},
        {24, Radio,  "TX forw pow",    "mW", 27, U16,   SquareMilliwatts, TwoDec, {2, 1}},
        {25, Radio,  "TX Curr",        "mA", 29, U16,   RadioCurrent,     TwoDec, {2, 2}},
        {26, Radio,  "RX Curr",        "mA", 31, U16,   RadioCurrent,     TwoDec, {2, 3}},
        {27, Radio,  "PA Temp",        "C",  33, U16,   PaCelsius,        TwoDec, {3, 1}},
        {28, Radio,  "Batt Voltage",   "V",  35, U16,   RadioVolts,       TwoDec, {3, 2}},
        {29, Radio,  "RX Uptime",      "d",  37, U16,   Days,             TwoDec, {3, 3}},
        {30, Status, "Uptime",         "s",  21, U16,   AsIs,             Plain,  {1, 1}},
        {31, Status, "Status",         " ",  0,  None,  AsIs,             Plain,  {0, 0}},
    }};
    // clang-format on
};

static_assert(
    [] {
        for (int i = 0; i < ChannelCount; ++i) {
            if (ChannelCatalogue::channel(i).number != i) {
                return false;
            }
        }
        return true;
    }(),
    "every channel sits at its own number");

} // namespace vantorel::core
