#include "packet_decoder.h"

#include "reader_listener.h"
#include "telemetry_store.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace vantorel::core {
namespace {

constexpr std::uint8_t RadioType = 0xB8;
constexpr std::uint8_t EpsType = 0xB9;
constexpr std::uint8_t StatusType = 0x88;
constexpr std::int64_t EpsFrameCount = 54;

constexpr std::array<ChannelGroup, 3> Groups{ChannelGroup::Eps, ChannelGroup::Radio,
                                             ChannelGroup::Status};

// Slots are refilled after every reset, mostly with timestamps of the same
// length: copy in place then, without the general assign's bookkeeping.
void copyTimestamp(std::string& to, std::string_view from) {
    if (to.size() == from.size()) {
        std::copy(from.begin(), from.end(), to.begin());
    } else {
        to.assign(from);
    }
}

} // namespace

PacketDecoder::PacketDecoder(TelemetryStore& store, ReaderListener& listener)
    : m_store(store)
    , m_listener(listener) {
}

void PacketDecoder::DecodePacket(const FrameBuffer& frame, std::string_view timestamp) {
    switch (frame.at(19)) {
    case RadioType:
        decodeRadio(frame, timestamp);
        break;
    case EpsType:
        if (frame.at(20) == 0 && frame.FrameCount == EpsFrameCount) {
            decodeEps(frame, timestamp);
        }
        break;
    case StatusType:
        decodeStatus(frame, timestamp);
        break;
    default:
        break;
    }
    refreshCountsText();
    m_listener.ShowCounts(m_countsText);
}

void PacketDecoder::decodeEps(const FrameBuffer& frame, std::string_view timestamp) {
    TelemetryRecord* record = m_store.appendRecord(ChannelGroup::Eps);
    if (record == nullptr) {
        return;
    }
    copyTimestamp(record->timestamp, timestamp);
    // FrameCount is 54, so positions 21..53 are all the frame's own bytes.
    const auto& b = frame.bytes;
    const auto word = [&b](std::size_t p) {
        return static_cast<double>(b[p] | static_cast<unsigned>(b[p + 1]) << 8);
    };
    auto& v = record->values;
    v[0] = word(21) / 1000;
    v[1] = word(23) / 1000;
    v[2] = word(25) / 1000;
    v[3] = word(27);
    v[4] = word(29);
    v[5] = word(31);
    v[6] = word(33) / 1000;
    for (std::size_t channel = 7; channel <= 14; ++channel) {
        v[channel] = word(21 + 2 * channel);
    }
    v[15] = ToSignedByte(b[51]);
    v[16] = ToSignedByte(b[52]);
    v[17] = ToSignedByte(b[53]);
    // Beyond the frame: 0.
    v[18] = ToSignedByte(frame.at(54));
    v[19] = frame.at(55);
    v[20] = frame.at(56);
}

void PacketDecoder::decodeRadio(const FrameBuffer& frame, std::string_view timestamp) {
    TelemetryRecord* record = m_store.appendRecord(ChannelGroup::Radio);
    if (record == nullptr) {
        return;
    }
    copyTimestamp(record->timestamp, timestamp);
    auto& v = record->values;
    v[21] = ReadU16(frame, 21) * 3.3 / 1023;
    v[22] = ReadU16(frame, 23) * 3.3 / 1023;
    const double reflected = ReadU16(frame, 25);
    v[23] = reflected * reflected * 0.000239;
    const double forward = ReadU16(frame, 27);
    v[24] = forward * forward * 0.000239;
    v[25] = ReadU16(frame, 29) * 0.000239;
    v[26] = ReadU16(frame, 31) * 0.000239;
    v[27] = ReadU16(frame, 33) * 0.32258 - 50;
    v[28] = ReadU16(frame, 35) * 0.016129 / 100;
    v[29] = ReadU16(frame, 37) / 256;
}

void PacketDecoder::decodeStatus(const FrameBuffer& frame, std::string_view timestamp) {
    TelemetryRecord* record = m_store.appendRecord(ChannelGroup::Status);
    if (record == nullptr) {
        return;
    }
    copyTimestamp(record->timestamp, timestamp);
    record->values[30] = ReadU16(frame, 21);
}

double PacketDecoder::BytesToNumber(std::span<const std::uint8_t> bytes, std::int32_t start,
                                    std::int32_t end, bool isUnsigned,
                                    std::int32_t firstIndex) const {
    const std::int64_t highest = std::int64_t{firstIndex} + std::ssize(bytes) - 1;
    std::int64_t last = end;
    if (last <= 0) {
        last = highest;
    }
    if (last < start || start < 0) {
        m_listener.ShowMessage("Start record can not be greater then End record...!");
        return -1;
    }
    if (start < firstIndex || last > highest) {
        return 0;
    }
    const auto byteAt = [&](std::int64_t index) {
        return static_cast<double>(bytes[static_cast<std::size_t>(index - firstIndex)]);
    };
    double result = byteAt(start);
    double weight = 1;
    for (std::int64_t i = std::int64_t{start} + 1; i <= last; ++i) {
        const double b = byteAt(i);
        weight *= 256;
        if (i < last || isUnsigned || b < 128) {
            result += b * weight;
        } else {
            result += (b - 256) * weight;
        }
    }
    return result;
}

void PacketDecoder::refreshCountsText() {
    const auto current = [this](ChannelGroup group) {
        return m_store.isCountSet(group) ? m_store.count(group) : -1;
    };
    const std::array<int, 3> counts{current(ChannelGroup::Eps), current(ChannelGroup::Radio),
                                    current(ChannelGroup::Status)};
    // After a stored packet exactly one count has gone up by one: bump its
    // digits in place rather than format all three counts again. (Element by
    // element: copying the fresh array as a whole reads it back wider than it
    // was written, which stalls the processor on every frame.)
    std::size_t raised = Groups.size();
    int changes = 0;
    for (std::size_t i = 0; i < Groups.size(); ++i) {
        if (counts[i] != m_shownCounts[i]) {
            ++changes;
            raised = m_shownCounts[i] >= 0 && counts[i] == m_shownCounts[i] + 1 ? i : Groups.size();
            m_shownCounts[i] = counts[i];
        }
    }
    if (changes == 0) {
        return;
    }
    if (changes == 1 && raised < Groups.size() && bumpCountDigits(raised)) {
        return;
    }

    static constexpr std::array<std::string_view, 3> Labels{"EPS: ", " | Radio: ", " | Status: "};
    std::array<char, 64> text{};
    char* out = text.data();
    for (std::size_t i = 0; i < Groups.size(); ++i) {
        out = std::copy(Labels[i].begin(), Labels[i].end(), out);
        if (counts[i] >= 0) {
            out = std::to_chars(out, text.data() + text.size(), counts[i]).ptr;
        }
        m_digitsEnd[i] = static_cast<std::size_t>(out - text.data());
    }
    m_countsText.assign(text.data(), out);
}

bool PacketDecoder::bumpCountDigits(std::size_t group) {
    for (std::size_t i = m_digitsEnd[group]; i-- > 0;) {
        char& digit = m_countsText[i];
        if (digit < '0' || digit > '9') {
            // All nines: the text grows a digit.
            return false;
        }
        if (digit != '9') {
            ++digit;
            return true;
        }
        digit = '0';
    }
    return false;
}

} // namespace vantorel::core
