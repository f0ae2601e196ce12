#include "kiss_log_builder.h"

#include "core/kiss_encoder.h"

namespace vantorel::tools {
namespace {

void appendWord(std::string& out, std::uint16_t word) {
    out += static_cast<char>(word & 0xFF);
    out += static_cast<char>(word >> 8);
}

std::string informationHead(std::uint8_t type) {
    // Byte 0 is not decoded; byte 2 must be 0 for an EPS packet to be stored.
    return std::string{'\x01', static_cast<char>(type), '\x00'};
}

void appendAddress(std::string& out, std::string_view callsign, bool last) {
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = i < callsign.size() ? callsign[i] : ' ';
        out += static_cast<char>(static_cast<std::uint8_t>(c) << 1);
    }
    out += static_cast<char>(0x60 | (last ? 0x01 : 0x00));
}

} // namespace

std::string EpsInformationField(const EpsFields& fields) {
    std::string info = informationHead(EpsPacketType);
    for (const auto word : fields.words) {
        appendWord(info, word);
    }
    for (const auto temperature : fields.temperatures) {
        info += static_cast<char>(temperature);
    }
    return info;
}

std::string RadioInformationField(const RadioFields& fields) {
    std::string info = informationHead(RadioPacketType);
    for (const auto word : fields.words) {
        appendWord(info, word);
    }
    return info;
}

std::string StatusInformationField(std::uint16_t uptime) {
    std::string info = informationHead(StatusPacketType);
    appendWord(info, uptime);
    return info;
}

std::string Ax25Header(std::string_view destination, std::string_view source) {
    std::string header;
    appendAddress(header, destination, false);
    appendAddress(header, source, true);
    header += '\x03';
    header += '\xF0';
    return header;
}

KissLogBuilder& KissLogBuilder::timestamp(std::string_view text) {
    return frame(core::kiss::TimestampCommand, text);
}

KissLogBuilder& KissLogBuilder::data(std::string_view informationField) {
    return frame(core::kiss::DataCommand, Ax25Header() + std::string(informationField));
}

KissLogBuilder& KissLogBuilder::frame(std::uint8_t command, std::string_view payload) {
    core::AppendKissFrame(m_bytes, command, payload);
    return *this;
}

KissLogBuilder& KissLogBuilder::raw(std::string_view bytes) {
    m_bytes += bytes;
    return *this;
}

} // namespace vantorel::tools
