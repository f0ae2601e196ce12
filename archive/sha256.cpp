// SPDX-License-Identifier: GPL-3.0-or-later
#include "sha256.h"

#include <openssl/evp.h>

namespace vantorel::archive {

Sha256::Sha256()
    : m_context(EVP_MD_CTX_new()) {
    // The context is set up for SHA-256 here, so update() can be called straight after
    // construction.
    EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr);
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(m_context);
}

void Sha256::update(std::span<const std::uint8_t> bytes) {
    EVP_DigestUpdate(m_context, bytes.data(), bytes.size());
}

std::string Sha256::finish() {
    std::string digest(Size, '\0');
    unsigned int size = 0;
    EVP_DigestFinal_ex(m_context, reinterpret_cast<unsigned char*>(digest.data()), &size);
    // Setting the context up again after the final step lets the same object hash the next stream
    // from scratch.
    EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr);
    return digest;
}

// Each byte becomes two characters, high nibble first: 0x3A gives "3a", and an empty span gives an
// empty string.
std::string hexText(std::span<const std::uint8_t> bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text += Digits[byte >> 4];
        text += Digits[byte & 0x0F];
    }
    return text;
}

} // namespace vantorel::archive
