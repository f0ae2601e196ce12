// The headless decoder's side of the reader: where the window would show a
// line, a count or a timestamp, this writes the hex dump and the JSON records.
//
// The reader tells whether a frame stored a record only through ShowCounts, so
// the listener keeps the counts it saw last: the one that rose names the group
// and slot of the new record. A packet dropped because its table is full
// raises no count and writes nothing.
#pragma once

#include "core/channel_catalogue.h"
#include "core/reader_listener.h"

#include <array>

namespace vantorel::core {
class TelemetryStore;
}

namespace vantorel::decoder {

class JsonLinesWriter;
class OutputStream;

class DecoderListener final : public core::ReaderListener {
public:
    // Takes the store's counts as they stand as the starting point, so build it
    // after the counts are reset. hexDump and jsonLines may be null.
    DecoderListener(const core::TelemetryStore& store, OutputStream* hexDump,
                    JsonLinesWriter* jsonLines);

    void ShowTimestamp(std::string_view timestamp) override;
    void AddHexDumpLine(std::string_view line) override;
    void ShowCounts(std::string_view countsText) override;
    void YieldToEvents() override {}
    void FileFinished() override {}
    void ShowMessage(std::string_view text) override;
    bool WantsHexDumpLines() const override { return m_hexDump != nullptr; }

private:
    const core::TelemetryStore& m_store;
    OutputStream* m_hexDump;
    JsonLinesWriter* m_jsonLines;
    // Indexed by ChannelCatalogue::groupIndex.
    std::array<int, core::GroupCount> m_seenCounts{};
};

} // namespace vantorel::decoder
