// SPDX-License-Identifier: GPL-3.0-or-later
// The text forms in which a user names a TNC, on a command line or in a dialog,
// checked without Qt so that the headless decoder can refuse a mistyped
// address before it loads anything that connects.
//
// KISS over TCP: HOST:PORT, where HOST is a name ("localhost"), an IPv4 address
// or an IPv6 address in brackets ("[::1]:8001"), and PORT is 1..65535.
//
// Serial KISS TNC: DEVICE[:BAUD], the device path and an optional baud rate
// (9600 when left out); the line is always 8 data bits, no parity, 1 stop bit.
// The baud rate is the part after the last ":" when it is all digits. Device
// names under /dev/serial/by-path hold colons of their own ("...-usb-0:1.4:1.0-
// port0"), so a last part with "." or "-" in it belongs to the device name; any
// other last part is a mistyped baud rate.
//
// Texts are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vantorel::core {

struct TcpAddress {
    std::string host;
    std::uint16_t port = 0;
};

struct SerialAddress {
    static constexpr std::int32_t DefaultBaudRate = 9600;

    std::string device;
    std::int32_t baudRate = DefaultBaudRate;
};

using TncAddress = std::variant<TcpAddress, SerialAddress>;

// Nothing when the text is no HOST:PORT; errorString (when given) then says
// what is wrong in words fit for a usage message.
std::optional<TcpAddress> parseTcpAddress(std::string_view text,
                                          std::string* errorString = nullptr);

// Nothing when the text is no DEVICE[:BAUD]; errorString as above.
std::optional<SerialAddress> parseSerialAddress(std::string_view text,
                                                std::string* errorString = nullptr);

} // namespace vantorel::core
