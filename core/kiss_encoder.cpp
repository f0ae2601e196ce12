// SPDX-License-Identifier: GPL-3.0-or-later
#include "kiss_encoder.h"

#include <algorithm>

namespace vantorel::core {

void appendKissEscaped(std::string& out, std::string_view bytes) {
    // Runs without FEND or FESC, the bulk of any frame, are appended whole:
    // a recording escapes every byte a TNC sends during a burst.
    const auto special = [](char c) {
        const auto byte = static_cast<std::uint8_t>(c);
        return byte == kiss::Fend || byte == kiss::Fesc;
    };
    auto run = bytes.begin();
    while (run != bytes.end()) {
        const auto stop = std::find_if(run, bytes.end(), special);
        out.append(run, stop);
        if (stop == bytes.end()) {
            break;
        }
        out += static_cast<char>(kiss::Fesc);
        out += static_cast<char>(static_cast<std::uint8_t>(*stop) == kiss::Fend ? kiss::Tfend
                                                                                : kiss::Tfesc);
        run = stop + 1;
    }
}

void appendKissFrame(std::string& out, std::uint8_t command, std::string_view payload) {
    out += static_cast<char>(kiss::Fend);
    const char commandByte = static_cast<char>(command);
    appendKissEscaped(out, std::string_view(&commandByte, 1));
    appendKissEscaped(out, payload);
    out += static_cast<char>(kiss::Fend);
}

} // namespace vantorel::core
