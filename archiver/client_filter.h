// SPDX-License-Identifier: GPL-3.0-or-later
// Which client addresses may submit to the SiDS server: a list of networks in
// CIDR form ("192.168.1.0/24", "2001:db8::/32"), or single addresses ("10.0.0.7",
// a /32 or /128). An empty list lets every client in; the server listens on
// loopback unless told otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::archiver {

class ClientFilter final {
public:
    // False with error when text is no network.
    bool add(std::string_view text, std::string& error);
    // address as the socket gives it; an IPv4 client of an IPv6 socket
    // ("::ffff:10.0.0.7") counts as its IPv4 address. An address that cannot
    // be read is let in only when every client is.
    bool allows(std::string_view address) const;
    bool isEmpty() const { return m_networks.empty(); }

private:
    struct Network {
        // IPv4 addresses are kept as IPv4-mapped IPv6 ones.
        std::array<std::uint8_t, 16> address;
        int prefixBits;
    };
    std::vector<Network> m_networks;
};

} // namespace vantorel::archiver
