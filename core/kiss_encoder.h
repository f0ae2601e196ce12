// SPDX-License-Identifier: GPL-3.0-or-later
// Writes KISS frames: the inverse of the reader's unwrapping. Used to build
// logs for samples, tests, benchmarks and fuzzing seeds.
//
// A frame is FEND, the command byte, the payload with every 0xC0 written as
// FESC TFEND and every 0xDB as FESC TFESC, and a closing FEND.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantorel::core {

namespace kiss {
inline constexpr std::uint8_t Fend = 0xC0;
inline constexpr std::uint8_t Fesc = 0xDB;
inline constexpr std::uint8_t Tfend = 0xDC;
inline constexpr std::uint8_t Tfesc = 0xDD;
inline constexpr std::uint8_t TimestampCommand = 9;
inline constexpr std::uint8_t DataCommand = 0;

// A KISS data frame: command 0 on any of the ports 0..15 (the high nibble).
constexpr bool isDataCommand(std::uint8_t command) {
    return (command & 0x0F) == 0;
}
} // namespace kiss

// Appends bytes to out with FEND and FESC escaped.
void appendKissEscaped(std::string& out, std::string_view bytes);

// Appends a whole frame: FEND, command (escaped), payload (escaped), FEND.
void appendKissFrame(std::string& out, std::uint8_t command, std::string_view payload);

} // namespace vantorel::core
