// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256 of a stream of bytes, by OpenSSL's libcrypto (which uses the
// processor's SHA instructions where it has them): a log's identity in the
// archive.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct evp_md_ctx_st;

namespace vantorel::archive {

class Sha256 final {
public:
    static constexpr std::size_t Size = 32;

    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    Sha256(Sha256&&) = delete;
    Sha256& operator=(Sha256&&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    // The 32 bytes of the digest; the object starts afresh afterwards.
    std::string finish();

private:
    evp_md_ctx_st* m_context;
};

// Lower-case hexadecimal, for messages and JSON.
std::string hexText(std::span<const std::uint8_t> bytes);

} // namespace vantorel::archive
