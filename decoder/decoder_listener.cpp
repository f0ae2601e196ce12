// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoder_listener.h"

#include "core/telemetry_store.h"
#include "json_lines_writer.h"
#include "output_stream.h"

namespace vantorel::decoder {

DecoderListener::DecoderListener(const core::TelemetryStore& store, OutputStream* hexDump,
                                 JsonLinesWriter* jsonLines)
    : m_store(store)
    , m_hexDump(hexDump)
    , m_jsonLines(jsonLines) {
}

// The headless outputs have no place for a timestamp, so it is dropped; the cast only marks the
// parameter as used.
void DecoderListener::showTimestamp(std::string_view timestamp) {
    static_cast<void>(timestamp);
}

void DecoderListener::addHexDumpLine(std::string_view line) {
    if (m_hexDump != nullptr) {
        m_hexDump->writeLine(line);
    }
}

// The record is looked up in the store by group and slot when it is stored, so each stored record
// becomes one JSON line; without JSON output nothing is looked up.
void DecoderListener::recordStored(core::ChannelGroup group, int slot) {
    if (m_jsonLines != nullptr) {
        m_jsonLines->writeRecord(group, slot, m_store.record(group, slot));
    }
}

} // namespace vantorel::decoder
