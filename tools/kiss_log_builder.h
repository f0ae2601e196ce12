// SPDX-License-Identifier: GPL-3.0-or-later
// Builds KISS logs the way the receiving station writes them: timestamp frames
// and data frames carrying the spacecraft's EPS, Radio and Status packets.
// Used by the sample and benchmark generators, the tests and the fuzz seeds.
//
// A data frame is the KISS command byte 0, a 16-byte AX.25 header (destination
// and source address of 7 bytes each, control 0x03, PID 0xF0) and the
// information field. In the information field byte 0 is not decoded, byte 1 is
// the packet type, and the fields start at byte 3 (frame position 21); where
// each field goes and how wide it is comes from the channel table.
#pragma once

#include "core/channel_catalogue.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantorel::tools {

// Raw fields of an EPS packet: 15 little-endian words (channels 0..14) and three
// temperature bytes (channels 15..17). Its information field is 36 bytes long.
struct EpsFields {
    std::array<std::uint16_t, 15> words{};
    std::array<std::uint8_t, 3> temperatures{};
};

// Raw fields of a Radio packet: 9 little-endian words (channels 21..29).
struct RadioFields {
    std::array<std::uint16_t, 9> words{};
};

std::string epsInformationField(const EpsFields& fields);
std::string radioInformationField(const RadioFields& fields);
std::string statusInformationField(std::uint16_t uptime);

// 16 bytes: destination, source (callsigns of up to 6 characters, shifted left
// one bit as AX.25 wants, SSID byte last), control, PID.
std::string ax25Header(std::string_view destination = "CQ", std::string_view source = "QZ9ZQ");

class KissLogBuilder final {
public:
    // A timestamp frame (command 9) with the text as the station writes it,
    // for example "2015-07-13 12:34:56 UTC;433.800 MHz".
    KissLogBuilder& timestamp(std::string_view text);
    // A data frame: command 0, AX.25 header, information field.
    KissLogBuilder& data(std::string_view informationField);
    KissLogBuilder& eps(const EpsFields& fields) { return data(epsInformationField(fields)); }
    KissLogBuilder& radio(const RadioFields& fields) { return data(radioInformationField(fields)); }
    KissLogBuilder& status(std::uint16_t uptime) { return data(statusInformationField(uptime)); }
    // Any frame, escaped and framed.
    KissLogBuilder& frame(std::uint8_t command, std::string_view payload);
    // Bytes written as they are, outside any framing: recording faults.
    KissLogBuilder& raw(std::string_view bytes);

    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

} // namespace vantorel::tools
