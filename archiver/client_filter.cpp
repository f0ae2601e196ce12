// SPDX-License-Identifier: GPL-3.0-or-later
#include "client_filter.h"

#include "messages.h"

#include <algorithm>
#include <arpa/inet.h>
#include <charconv>
#include <optional>

namespace vantorel::archiver {
namespace {

// Where an IPv4 address sits in an IPv4-mapped IPv6 one: ::ffff:a.b.c.d.
constexpr int MappedPrefixBits = 96;

std::optional<std::array<std::uint8_t, 16>> parseAddress(std::string_view text, bool& isV4) {
    const std::string copy(text);
    std::array<std::uint8_t, 16> address{};
    std::array<std::uint8_t, 4> v4{};
    if (inet_pton(AF_INET, copy.c_str(), v4.data()) == 1) {
        isV4 = true;
        address[10] = 0xFF;
        address[11] = 0xFF;
        std::copy(v4.begin(), v4.end(), address.begin() + 12);
        return address;
    }
    if (inet_pton(AF_INET6, copy.c_str(), address.data()) == 1) {
        isV4 = false;
        return address;
    }
    return std::nullopt;
}

} // namespace

// Only the part before the first slash is read as the address. Without a slash the prefix is the
// full width, so a single host is stored.
bool ClientFilter::add(std::string_view text, std::string& error) {
    const std::size_t slash = text.find('/');
    bool isV4 = false;
    const auto address = parseAddress(text.substr(0, slash), isV4);
    const int widest = isV4 ? 32 : 128;
    int bits = widest;
    if (address && slash != std::string_view::npos) {
        const std::string_view prefix = text.substr(slash + 1);
        const auto [end, failure] =
            std::from_chars(prefix.data(), prefix.data() + prefix.size(), bits);
        // from_chars accepts a leading '-', so "-1" parses and is caught by the range test; empty,
        // non-numeric or trailing text is rejected too.
        if (prefix.empty() || failure != std::errc() || end != prefix.data() + prefix.size() ||
            bits < 0 || bits > widest) {
            error = quotedName(text) + " is no network: the prefix length is 0 to " +
                    std::to_string(widest);
            return false;
        }
    }
    // When the address fails, the prefix was never checked, so the error speaks of the address.
    if (!address) {
        error = quotedName(text) + " is no address or network (as 192.168.1.0/24)";
        return false;
    }
    // IPv4 prefixes are stored against the mapped form: /24 becomes 120 bits, the first 96
    // covering the ::ffff: part.
    m_networks.push_back({*address, isV4 ? bits + MappedPrefixBits : bits});
    return true;
}

bool ClientFilter::allows(std::string_view address) const {
    // With no networks added, every client is let in, including one whose address cannot be read.
    if (m_networks.empty()) {
        return true;
    }
    bool isV4 = false;
    const auto client = parseAddress(address, isV4);
    if (!client) {
        return false;
    }
    for (const Network& network : m_networks) {
        bool inside = true;
        // Compares one byte per step, masking the last partial byte. For example, an IPv4 /20
        // stored as 116 bits compares bytes 0 to 13 whole and byte 14 under mask 0xF0. A prefix of
        // 0 runs no step and matches every client.
        for (int bit = 0; bit < network.prefixBits && inside; bit += 8) {
            const int bits = std::min(8, network.prefixBits - bit);
            // 0xFF << (8 - bits) keeps the top bits; with bits = 4 that is 0xFF0, which the cast
            // cuts to 0xF0.
            const auto mask = static_cast<std::uint8_t>(0xFF << (8 - bits));
            const auto index = static_cast<std::size_t>(bit / 8);
            inside = (network.address[index] & mask) == ((*client)[index] & mask);
        }
        if (inside) {
            return true;
        }
    }
    return false;
}

} // namespace vantorel::archiver
