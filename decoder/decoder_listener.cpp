#include "decoder_listener.h"

#include "core/telemetry_store.h"
#include "json_lines_writer.h"
#include "output_stream.h"

#include <cstdio>

namespace vantorel::decoder {
namespace {

constexpr std::array<core::ChannelGroup, core::GroupCount> Groups{
    core::ChannelGroup::Eps, core::ChannelGroup::Radio, core::ChannelGroup::Status};

} // namespace

DecoderListener::DecoderListener(const core::TelemetryStore& store, OutputStream* hexDump,
                                 JsonLinesWriter* jsonLines)
    : m_store(store)
    , m_hexDump(hexDump)
    , m_jsonLines(jsonLines) {
    for (const auto group : Groups) {
        m_seenCounts[static_cast<std::size_t>(core::ChannelCatalogue::groupIndex(group))] =
            m_store.count(group);
    }
}

void DecoderListener::ShowTimestamp(std::string_view timestamp) {
    static_cast<void>(timestamp);
}

void DecoderListener::AddHexDumpLine(std::string_view line) {
    if (m_hexDump != nullptr) {
        m_hexDump->write(line);
        m_hexDump->write('\n');
    }
}

void DecoderListener::ShowCounts(std::string_view countsText) {
    static_cast<void>(countsText);
    for (const auto group : Groups) {
        int& seen =
            m_seenCounts[static_cast<std::size_t>(core::ChannelCatalogue::groupIndex(group))];
        const int count = m_store.count(group);
        if (count > seen) {
            seen = count;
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
