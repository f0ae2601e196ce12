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

std::string csvText(const core::TelemetryStore& store, char decimalSeparator) {
    using core::ChannelCatalogue;
    using core::ChannelGroup;
    const int first = ChannelCatalogue::firstChannel(ChannelGroup::Eps);
    const int last = ChannelCatalogue::lastChannel(ChannelGroup::Eps);
    const int count = store.count(ChannelGroup::Eps);

    std::string text = "utc;";
    for (int channel = first; channel <= last; ++channel) {
        text += ChannelCatalogue::caption(channel);
        text += ';';
    }
    text += LineEnd;

    // A record line is about 150 bytes; one reservation spares the regrowth.
    text.reserve(text.size() + static_cast<std::size_t>(count) * 160);
    for (int slot = 1; slot <= count; ++slot) {
        const core::TelemetryRecord& record = store.record(ChannelGroup::Eps, slot);
        core::appendShownText(text, record.timestamp.view());
        text += ';';
        for (int channel = first; channel <= last; ++channel) {
            text += core::twoDecimalText(record.values[static_cast<std::size_t>(channel)],
                                         decimalSeparator);
            text += ';';
        }
        text += LineEnd;
    }
    return text;
}

WriteResult writeCsv(const std::string& path, const core::TelemetryStore& store,
                     char decimalSeparator) {
    return writeFileAtomically(path, csvText(store, decimalSeparator));
}

} // namespace vantorel::exports
