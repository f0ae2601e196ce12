#include "kiss_encoder.h"

namespace vantorel::core {

void appendKissEscaped(std::string& out, std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte == kiss::Fend) {
            out += static_cast<char>(kiss::Fesc);
            out += static_cast<char>(kiss::Tfend);
        } else if (byte == kiss::Fesc) {
            out += static_cast<char>(kiss::Fesc);
            out += static_cast<char>(kiss::Tfesc);
        } else {
            out += c;
        }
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
