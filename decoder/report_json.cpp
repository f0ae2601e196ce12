// SPDX-License-Identifier: GPL-3.0-or-later
#include "report_json.h"

#include "export/json_text.h"

namespace vantorel::decoder {

void appendReportJson(std::string& out, std::string_view file, const core::ReadingReport& report) {
    out += "{\"file\":";
    exports::appendJsonName(out, file);
    // The file name opens the object; the report's members follow this comma inside the same
    // braces, and a line feed ends each report's line.
    out += ',';
    exports::appendReadingReportMembers(out, report);
    out += "}\n";
}

} // namespace vantorel::decoder
