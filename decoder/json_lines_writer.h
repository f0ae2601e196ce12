// SPDX-License-Identifier: GPL-3.0-or-later
// Stored records as JSON Lines: one object per record, in decode order.
//
//   {"kind":"EPS","slot":1,"timestamp":"2015-07-13 12:34:56 UTC","channels":[
//    {"number":0,"caption":"BC1 Voltage","unit":"V","value":4.123},...]}
//
// (one line each). kind is "EPS", "Radio" or "Status"; channels lists every
// channel of the record's group (EPS 0..20, Radio 21..29, Status 30..31). The
// timestamp's bytes are Latin-1 characters and come out as UTF-8. Values are the
// shortest text that reads back to the same double.
#pragma once

#include "core/channel_catalogue.h"

#include <string>
#include <string_view>

namespace vantorel::core {
struct TelemetryRecord;
}

namespace vantorel::decoder {

class OutputStream;

// Appends text as a JSON string, quotes included: Latin-1 bytes become UTF-8,
// quote, backslash and control characters are escaped.
void appendJsonString(std::string& out, std::string_view latin1);

// Appends one object and its line feed.
void appendJsonLine(std::string& out, core::ChannelGroup group, int slot,
                    const core::TelemetryRecord& record);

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
