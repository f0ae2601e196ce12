// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_decoder.h"

#include "core/frame_buffer.h"
#include "core/timestamp_text.h"

#include <algorithm>

namespace vantorel::archive {

// The decoder is built on m_store and m_listener, which the header declares before it, so both
// already exist when it takes them; reordering those members would hand it unbuilt objects.
FrameDecoder::FrameDecoder()
    : m_decoder(m_store, m_listener) {
    // A ring: the newest record is always the one just decoded, however many.
    m_store.setRetention(core::TelemetryStore::Retention::KeepNewest);
    m_store.resetCounts();
}

FrameKind FrameDecoder::decode(std::span<const std::uint8_t> frame,
                               std::array<double, core::ChannelCount>& values) {
    core::FrameBuffer buffer;
    // The frame goes in from byte 1 on, and frameCount counts that first slot too: a 10-byte frame
    // fills bytes 1 to 10, and frameCount is 11.
    const std::size_t stored = std::min(frame.size(), std::size_t{core::FrameBuffer::Size - 1});
    std::copy_n(frame.begin(), stored, buffer.bytes.begin() + 1);
    buffer.frameCount = static_cast<std::int64_t>(frame.size()) + 1;
    // Cleared so that a group left from the previous frame cannot pass for a record of this one.
    m_listener.stored.reset();
    m_decoder.decodePacket(buffer, core::TimestampText());
    if (!m_listener.stored) {
        return FrameKind::NoRecord;
    }
    const core::ChannelGroup group = *m_listener.stored;
    // The newest record of the group, the one this frame just stored.
    values = m_store.record(group, m_store.count(group)).values;
    return kindOf(group);
}

} // namespace vantorel::archive
