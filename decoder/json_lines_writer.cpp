// SPDX-License-Identifier: GPL-3.0-or-later
#include "json_lines_writer.h"

#include "core/telemetry_record.h"
#include "output_stream.h"

namespace vantorel::decoder {

void JsonLinesWriter::writeRecord(core::ChannelGroup group, int slot,
                                  const core::TelemetryRecord& record) {
    // m_line is reused for every record and keeps its buffer; it is cleared first because
    // appendJsonLine appends to it.
    m_line.clear();
    appendJsonLine(m_line, group, slot, record);
    m_output.write(m_line);
}

} // namespace vantorel::decoder
