// SPDX-License-Identifier: GPL-3.0-or-later
#include "kiss_log_builder.h"

#include "core/kiss_encoder.h"

namespace vantorel::tools {
namespace {

using core::ChannelCatalogue;
using core::ChannelGroup;

// The raw field of every channel, by channel number; only those of one group
// are written.
using RawFields = std::array<unsigned, core::ChannelCount>;

// Byte 0 is not decoded; byte 2 must be 0 for an EPS packet to be stored.
// Every field of the group follows at its place, as far as the packet reaches:
// an EPS packet ends with its frame, so the fields the table places beyond it
// are left out.
std::string informationField(ChannelGroup group, const RawFields& raw) {
    // The first three bytes are 0x01 in the byte that is not decoded, the group's packet type in
    // byte 1, and the 0 in byte 2 that an EPS packet needs to be stored; the fields are placed
    // after them.
    std::string info{'\x01', static_cast<char>(ChannelCatalogue::packetType(group)), '\x00'};
    for (int number = ChannelCatalogue::firstChannel(group);
         number <= ChannelCatalogue::lastChannel(group); ++number) {
        const core::Channel& channel = ChannelCatalogue::channel(number);
        const int size = ChannelCatalogue::rawSize(channel.raw);
        // Channels with a raw size of 0 have no field in the packet. For EPS, a channel whose
        // field would run past EpsFrameCount is dropped, so the field stays within the EPS frame.
        if (size == 0 ||
            (group == ChannelGroup::Eps && channel.position + size > core::EpsFrameCount)) {
            continue;
        }
        // Field positions count in frame bytes; subtracting InformationFieldPosition turns a
        // position into an index into this string.
        const auto offset =
            static_cast<std::size_t>(channel.position - core::InformationFieldPosition);
        // The string only grows, and it fills with zeros, so bytes between fields are 0. For
        // example, with 3 bytes written and a 2-byte field at offset 5, the string grows to 7 and
        // bytes 3 and 4 stay 0.
        if (info.size() < offset + static_cast<std::size_t>(size)) {
            info.resize(offset + static_cast<std::size_t>(size), '\x00');
        }
        // The value is written little-endian: 0x1234 in a 2-byte field gives 0x34 then 0x12. A
        // 1-byte field keeps only the low 8 bits.
        const unsigned value = raw[static_cast<std::size_t>(number)];
        info[offset] = static_cast<char>(value & 0xFF);
        if (size == 2) {
            info[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
        }
    }
    return info;
}

// The callsign is padded with spaces to 6 characters, or cut at 6. Each character is shifted left
// one bit, so "CQ" becomes 0x86 0xA2 followed by four 0x40. The SSID byte is 0x60, with bit 0 set
// only on the last address to close the address list.
void appendAddress(std::string& out, std::string_view callsign, bool last) {
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = i < callsign.size() ? callsign[i] : ' ';
        out += static_cast<char>(static_cast<std::uint8_t>(c) << 1);
    }
    out += static_cast<char>(0x60 | (last ? 0x01 : 0x00));
}

} // namespace

// The words fill the channels from the group's first channel on, and the temperatures follow right
// after them. This relies on the EPS channels being numbered without gaps; raw entries outside the
// group stay 0.
std::string epsInformationField(const EpsFields& fields) {
    RawFields raw{};
    const int first = ChannelCatalogue::firstChannel(ChannelGroup::Eps);
    for (std::size_t i = 0; i < fields.words.size(); ++i) {
        raw[static_cast<std::size_t>(first) + i] = fields.words[i];
    }
    for (std::size_t i = 0; i < fields.temperatures.size(); ++i) {
        raw[static_cast<std::size_t>(first) + fields.words.size() + i] = fields.temperatures[i];
    }
    return informationField(ChannelGroup::Eps, raw);
}

std::string radioInformationField(const RadioFields& fields) {
    RawFields raw{};
    const int first = ChannelCatalogue::firstChannel(ChannelGroup::Radio);
    for (std::size_t i = 0; i < fields.words.size(); ++i) {
        raw[static_cast<std::size_t>(first) + i] = fields.words[i];
    }
    return informationField(ChannelGroup::Radio, raw);
}

std::string statusInformationField(std::uint16_t uptime) {
    RawFields raw{};
    // Only the group's first channel is set; any other Status channels are written as 0.
    raw[static_cast<std::size_t>(ChannelCatalogue::firstChannel(ChannelGroup::Status))] = uptime;
    return informationField(ChannelGroup::Status, raw);
}

// The destination comes first and the source carries the last-address bit. Control 0x03 and PID
// 0xF0 follow, giving 16 bytes.
std::string ax25Header(std::string_view destination, std::string_view source) {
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

// The header uses the default callsigns, so every data frame built here carries the same
// addresses.
KissLogBuilder& KissLogBuilder::data(std::string_view informationField) {
    return frame(core::kiss::DataCommand, ax25Header() + std::string(informationField));
}

// appendKissFrame appends the escaped frame to m_bytes. Returning *this lets calls be chained.
KissLogBuilder& KissLogBuilder::frame(std::uint8_t command, std::string_view payload) {
    core::appendKissFrame(m_bytes, command, payload);
    return *this;
}

// The bytes are appended without escaping or FENDs, so they land between frames just as given.
KissLogBuilder& KissLogBuilder::raw(std::string_view bytes) {
    m_bytes += bytes;
    return *this;
}

} // namespace vantorel::tools
