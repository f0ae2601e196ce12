#include "decoder_listener.h"

#include "core/telemetry_store.h"
#include "json_lines_writer.h"
#include "output_stream.h"

#include <cstdio>

namespace vantorel::decoder {

DecoderListener::DecoderListener(const core::TelemetryStore& store, OutputStream* hexDump,
                                 JsonLinesWriter* jsonLines)
    : m_store(store)
    , m_hexDump(hexDump)
    , m_jsonLines(jsonLines) {
    for (std::size_t i = 0; i < m_seenCounts.size(); ++i) {
        m_seenCounts[i] = m_store.count(static_cast<core::ChannelGroup>(i));
    }
}

void DecoderListener::ShowTimestamp(std::string_view timestamp) {
    static_cast<void>(timestamp);
}

void DecoderListener::AddHexDumpLine(std::string_view line) {
    if (m_hexDump != nullptr) {
        m_hexDump->writeLine(line);
    }
}

void DecoderListener::ShowCounts(std::string_view countsText) {
    static_cast<void>(countsText);
    for (std::size_t i = 0; i < m_seenCounts.size(); ++i) {
        const auto group = static_cast<core::ChannelGroup>(i);
        const int count = m_store.count(group);
        if (count > m_seenCounts[i]) [[unlikely]] {
            m_seenCounts[i] = count;
            if (m_jsonLines != nullptr) {
                m_jsonLines->writeRecord(group, count, m_store.record(group, count));
            }
        }
    }
}

void DecoderListener::ShowMessage(std::string_view text) {
    std::fprintf(stderr, "vantorel-decode: %.*s\n", static_cast<int>(text.size()), text.data());
}

} // namespace vantorel::decoder
