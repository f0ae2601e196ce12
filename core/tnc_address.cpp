// SPDX-License-Identifier: GPL-3.0-or-later
#include "tnc_address.h"

#include <array>
#include <charconv>
#include <limits>

namespace vantorel::core {
namespace {

// An empty text is no number, and only the ASCII digits 0 to 9 count, so a sign, a blank or a "+"
// fails here before from_chars sees it.
bool allDigits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// A number of all digits; nothing when it does not fit.
template <typename T>
std::optional<T> number(std::string_view text) {
    if (!allDigits(text)) {
        return std::nullopt;
    }
    // Leading zeros are allowed ("08001") and would not change the value.
    while (text.size() > 1 && text.front() == '0') {
        // The size check keeps the last digit, so "000" becomes "0" and still yields 0.
        text.remove_prefix(1);
    }
    T value{};
    // from_chars reports result_out_of_range for a value too big for T, so "99999999999" read as
    // unsigned gives nothing rather than a wrapped number; the end check makes the whole text the
    // number.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The length of the white space (ASCII, or a Unicode space in UTF-8) at the
// start of text, 0 when there is none: no host name holds one.
std::size_t spaceAt(std::string_view text) {
    // The text must not be empty, since front() needs a character; isHostText passes only offsets
    // below its size. The range test takes in tab, line feed, vertical tab, form feed and carriage
    // return.
    const char c = text.front();
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
        return 1;
    }
    static constexpr std::array<std::string_view, 19> UnicodeSpaces{
        "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
        "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
        "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
    // The spaces are compared as UTF-8 byte sequences, so the length returned is that of the whole
    // sequence, 2 or 3 bytes.
    for (const std::string_view space : UnicodeSpaces) {
        if (text.starts_with(space)) {
            return space.size();
        }
    }
    return 0;
}

// Every byte offset is tested, so a space anywhere in the host rejects it; an empty host passes
// here, which is why parseTcpAddress refuses one first.
bool isHostText(std::string_view host) {
    for (std::size_t i = 0; i < host.size(); ++i) {
        const char c = host[i];
        if (c == '/' || c == '[' || c == ']' || spaceAt(host.substr(i)) > 0) {
            return false;
        }
    }
    return true;
}

template <typename T>
std::optional<T> fail(std::string* errorString, std::string message) {
    if (errorString) {
        *errorString = std::move(message);
    }
    return std::nullopt;
}

std::string quoted(std::string_view text) {
    std::string result(1, '"');
    result += text;
    result += '"';
    return result;
}

} // namespace

std::optional<TcpAddress> parseTcpAddress(std::string_view text, std::string* errorString) {
    using Result = TcpAddress;
    const std::string expected = "expected HOST:PORT, for example localhost:8001";
    if (text.empty()) {
        return fail<Result>(errorString, "no TNC address given: " + expected);
    }
    std::string_view host;
    std::string_view port;
    // The host ends at the first "]": "[::1]:8001" gives host "::1" and port "8001", while "[::1]"
    // alone has an empty rest and fails for want of a port.
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) {
            return fail<Result>(errorString, "no \"]\" after the IPv6 address in " + quoted(text));
        }
        host = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.starts_with(':')) {
            return fail<Result>(errorString, "no port after the IPv6 address in " + quoted(text) +
                                                 ": " + expected);
        }
        port = rest.substr(1);
        if (host.empty()) {
            return fail<Result>(errorString, "no host in " + quoted(text) + ": " + expected);
        }
    } else {
        const std::size_t colon = text.rfind(':');
        if (colon == std::string_view::npos) {
            return fail<Result>(errorString, "no port in " + quoted(text) + ": " + expected);
        }
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (host.find(':') != std::string_view::npos && host.find('/') == std::string_view::npos) {
            return fail<Result>(errorString,
                                "an IPv6 address goes in brackets, as in [::1]:8001, not " +
                                    quoted(text));
        }
        if (host.empty()) {
            return fail<Result>(errorString, "no host in " + quoted(text) + ": " + expected);
        }
    }
    if (!isHostText(host)) {
        return fail<Result>(errorString, quoted(host) + " is no host name or address");
    }
    const std::optional<unsigned> value = number<unsigned>(port);
    // The range is checked before the narrowing cast below: "0" fails the lower bound, "65536" the
    // upper, and a number too long for unsigned comes back as nothing.
    if (!value || *value < 1 || *value > std::numeric_limits<std::uint16_t>::max()) {
        return fail<Result>(errorString,
                            "the port must be a number from 1 to 65535, not " + quoted(port));
    }
    return TcpAddress{std::string(host), static_cast<std::uint16_t>(*value)};
}

std::optional<SerialAddress> parseSerialAddress(std::string_view text, std::string* errorString) {
    using Result = SerialAddress;
    const std::string expected = "expected DEVICE[:BAUD], for example /dev/ttyUSB0:9600";
    if (text.empty()) {
        return fail<Result>(errorString, "no serial device given: " + expected);
    }
    SerialAddress address;
    const std::size_t colon = text.rfind(':');
    const std::string_view last =
        colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    // With no colon, or a last part holding "." or "-", the whole text is the device at the
    // default baud rate: "/dev/ttyUSB0" and a by-path name ending "1.0-port0" both stay whole.
    if (colon == std::string_view::npos || last.find_first_of(".-") != std::string_view::npos) {
        address.device = std::string(text);
        return address;
    }
    address.device = std::string(text.substr(0, colon));
    if (address.device.empty()) {
        return fail<Result>(errorString, "no device in " + quoted(text) + ": " + expected);
    }
    // "/dev/ttyUSB0:19200" gives 19200; "/dev/ttyUSB0:" and "/dev/ttyUSB0:fast" fail the digits
    // test, ":0" the check for zero, and a number too large for int32 comes back as nothing.
    const std::optional<std::int32_t> baudRate = number<std::int32_t>(last);
    if (!baudRate || *baudRate <= 0) {
        return fail<Result>(errorString,
                            "the baud rate must be a positive whole number, not " + quoted(last));
    }
    address.baudRate = *baudRate;
    return address;
}

} // namespace vantorel::core
