// SPDX-License-Identifier: GPL-3.0-or-later
// The headless decoder's side of the reader: where the window would show a
// line, a count or a timestamp, this writes the hex dump and the JSON records.
//
// Every stored record becomes one JSON line. A packet dropped because its
// table is full is not reported, so it writes nothing. In a live session the
// reception is the reader's listener; it records every frame and hands the
// rest on to this one.
#pragma once

#include "core/channel_catalogue.h"
#include "core/reader_listener.h"
#include "output_stream.h"

namespace vantorel::core {
class TelemetryStore;
}

namespace vantorel::decoder {

class JsonLinesWriter;

class DecoderListener final : public core::ReaderListener {
public:
    // hexDump and jsonLines may be null.
    DecoderListener(const core::TelemetryStore& store, OutputStream* hexDump,
                    JsonLinesWriter* jsonLines);

    void showTimestamp(std::string_view timestamp) override;
    void addHexDumpLine(std::string_view line) override;
    void recordStored(core::ChannelGroup group, int slot) override;
    void yieldToEvents() override {}
    void fileFinished() override {}
    bool wantsHexDumpLines() const override { return m_hexDump != nullptr; }
    bool stopRequested() const override {
        return m_stopWhenGone != nullptr && m_stopWhenGone->readerGone();
    }

    // From now on the reading stops once output's reader has gone away: for a
    // run that has nothing else to write.
    void stopWhenReaderGone(const OutputStream* output) { m_stopWhenGone = output; }

private:
    const core::TelemetryStore& m_store;
    OutputStream* m_hexDump;
    JsonLinesWriter* m_jsonLines;
    const OutputStream* m_stopWhenGone = nullptr;
};

} // namespace vantorel::decoder
