// SPDX-License-Identifier: GPL-3.0-or-later
#include "write_csv_command.h"

#include "export/csv_writer.h"
#include "export_status.h"
#include "session.h"

namespace vantorel::ui {

void writeCsvFile(const Session& session, StatusLine& statusLine) {
    if (session.currentFile().isEmpty()) {
        showNoInputFile(statusLine);
        return;
    }
    const std::string path = exportPathFor(session.currentFile(), ".csv");
    const auto result = exports::writeCsv(path, session.store(), session.decimalSeparator());
    showExportResult(statusLine, path, result);
}

} // namespace vantorel::ui
