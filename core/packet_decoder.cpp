// SPDX-License-Identifier: GPL-3.0-or-later
#include "packet_decoder.h"

#include "reader_listener.h"
#include "telemetry_store.h"

#include <algorithm>
#include <utility>

namespace vantorel::core {
namespace {

// The raw field of channel Number as a double. A field that lies wholly inside
// an EPS frame (whose count is fixed) is read straight from the buffer; any
// other goes through FrameBuffer::at, which reads 0 beyond the frame.
template <int Number>
double rawField(const FrameBuffer& frame) {
    constexpr Channel channel = ChannelCatalogue::channel(Number);
    constexpr int size = ChannelCatalogue::rawSize(channel.raw);
    constexpr bool insideEpsFrame =
        channel.group == ChannelGroup::Eps && channel.position + size <= EpsFrameCount;
    const auto& b = frame.bytes;
    if constexpr (channel.raw == RawType::U16) {
        constexpr auto p = static_cast<std::size_t>(channel.position);
        if constexpr (insideEpsFrame) {
            return static_cast<double>(b[p] | static_cast<unsigned>(b[p + 1]) << 8);
        } else {
            return PacketDecoder::readU16(frame, channel.position);
        }
    } else if constexpr (channel.raw == RawType::SignedByte) {
        if constexpr (insideEpsFrame) {
            return PacketDecoder::toSignedByte(b[static_cast<std::size_t>(channel.position)]);
        } else {
            return PacketDecoder::toSignedByte(frame.at(channel.position));
        }
    } else if constexpr (channel.raw == RawType::Byte) {
        if constexpr (insideEpsFrame) {
            return b[static_cast<std::size_t>(channel.position)];
        } else {
            return frame.at(channel.position);
        }
    } else {
        return 0;
    }
}

// The engineering value of channel Number. Each step of the conversion is
// written out only when its figure does something, so the compiler sees the
// same expression as the formula by hand, evaluated in double left to right.
template <int Number>
double channelValue(const FrameBuffer& frame) {
    constexpr Conversion conversion = ChannelCatalogue::channel(Number).conversion;
    double value = rawField<Number>(frame);
    if constexpr (conversion.square) {
        value = value * value;
    }
    if constexpr (conversion.scale != 1) {
        value = value * conversion.scale;
    }
    if constexpr (conversion.divisor != 1) {
        value = value / conversion.divisor;
    }
    if constexpr (conversion.offset != 0) {
        value = value + conversion.offset;
    }
    return value;
}

template <int First, int... Offsets>
void fillValues(const FrameBuffer& frame, std::array<double, ChannelCount>& values,
                std::integer_sequence<int, Offsets...>) {
    // Channels carried by no packet keep whatever their slot holds (0).
    ((ChannelCatalogue::channel(First + Offsets).raw != RawType::None
          ? static_cast<void>(values[static_cast<std::size_t>(First + Offsets)] =
                                  channelValue<First + Offsets>(frame))
          : static_cast<void>(0)),
     ...);
}

} // namespace

PacketDecoder::PacketDecoder(TelemetryStore& store, ReaderListener& listener)
    : m_store(store)
    , m_listener(listener) {
}

void PacketDecoder::decodePacket(const FrameBuffer& frame, const TimestampText& timestamp) {
    switch (frame.at(PacketTypePosition)) {
    case RadioPacketType:
        decodeGroup<ChannelGroup::Radio>(frame, timestamp);
        break;
    case EpsPacketType:
        if (frame.at(EpsSubtypePosition) == 0 && frame.frameCount == EpsFrameCount) {
            decodeGroup<ChannelGroup::Eps>(frame, timestamp);
        }
        break;
    case StatusPacketType:
        decodeGroup<ChannelGroup::Status>(frame, timestamp);
        break;
    default:
        ++m_unknownPackets;
        break;
    }
}

template <ChannelGroup Group>
void PacketDecoder::decodeGroup(const FrameBuffer& frame, const TimestampText& timestamp) {
    TelemetryRecord* record = m_store.appendRecord(Group);
    if (record == nullptr) {
        return;
    }
    record->timestamp = timestamp;
    constexpr int first = ChannelCatalogue::firstChannel(Group);
    constexpr int last = ChannelCatalogue::lastChannel(Group);
    fillValues<first>(frame, record->values, std::make_integer_sequence<int, last - first + 1>{});
    m_listener.recordStored(Group, m_store.count(Group));
}

} // namespace vantorel::core
