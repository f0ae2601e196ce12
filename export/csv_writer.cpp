// SPDX-License-Identifier: GPL-3.0-or-later
#include "csv_writer.h"

#include "core/channel_catalogue.h"
#include "core/number_text.h"
#include "core/shown_text.h"
#include "core/telemetry_store.h"

namespace vantorel::exports {
namespace {

constexpr std::string_view LineEnd = "\r\n";

} // namespace

void appendCsvHeader(std::string& out, core::ChannelGroup group) {
    using core::ChannelCatalogue;
    out += "utc;";
    // Both bounds are inclusive: channels 0..20 give 21 captions, each with its ";", so the line
    // ends ";" before CR LF.
    for (int channel = ChannelCatalogue::firstChannel(group);
         channel <= ChannelCatalogue::lastChannel(group); ++channel) {
        out += ChannelCatalogue::caption(channel);
        out += ';';
    }
    out += LineEnd;
}

void appendCsvLine(std::string& out, core::ChannelGroup group, const core::TelemetryRecord& record,
                   char decimalSeparator) {
    using core::ChannelCatalogue;
    core::appendShownText(out, record.timestamp.view());
    out += ';';
    for (int channel = ChannelCatalogue::firstChannel(group);
         channel <= ChannelCatalogue::lastChannel(group); ++channel) {
        // values is indexed by catalogue channel number, so a record must hold an entry for every
        // channel up to lastChannel(group).
        out += core::twoDecimalText(record.values[static_cast<std::size_t>(channel)],
                                    decimalSeparator);
        out += ';';
    }
    out += LineEnd;
}

std::string csvText(const core::TelemetryStore& store, char decimalSeparator) {
    using core::ChannelGroup;
    // Slots run from 1 to count; with count 0 the loop is skipped and the text is the header line
    // alone.
    const int count = store.count(ChannelGroup::Eps);
    std::string text;
    appendCsvHeader(text, ChannelGroup::Eps);
    // A record line is about 150 bytes; one reservation spares the regrowth.
    text.reserve(text.size() + static_cast<std::size_t>(count) * 160);
    for (int slot = 1; slot <= count; ++slot) {
        appendCsvLine(text, ChannelGroup::Eps, store.record(ChannelGroup::Eps, slot),
                      decimalSeparator);
    }
    return text;
}

WriteResult writeCsv(const std::string& path, const core::TelemetryStore& store,
                     char decimalSeparator) {
    // The whole text is built first; a failure to open or write comes back in WriteResult, and an
    // earlier file at path stays as it was.
    return writeFileAtomically(path, csvText(store, decimalSeparator));
}

} // namespace vantorel::exports
