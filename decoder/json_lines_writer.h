// SPDX-License-Identifier: GPL-3.0-or-later
// Stored records as JSON Lines: one object per record (its form is in
// export/json_text.h), in decode order.
#pragma once

#include "core/channel_catalogue.h"
#include "export/json_text.h"

#include <string>
#include <string_view>

namespace vantorel::core {
struct TelemetryRecord;
}

namespace vantorel::decoder {

class OutputStream;

using exports::appendJsonLine;
using exports::appendJsonString;

class JsonLinesWriter final {
public:
    explicit JsonLinesWriter(OutputStream& output)
        : m_output(output) {}

    void writeRecord(core::ChannelGroup group, int slot, const core::TelemetryRecord& record);

private:
    OutputStream& m_output;
    std::string m_line;
};

} // namespace vantorel::decoder
