// SPDX-License-Identifier: GPL-3.0-or-later
#include "write_csv_command.h"

#include "export/csv_writer.h"
#include "export_status.h"
#include "session.h"

namespace vantorel::ui {

void writeCsvFile(const Session& session, StatusLine& statusLine) {
    // An empty name means nothing has been read, so the status line says so and no file is
    // written.
    if (session.currentFileName().empty()) {
        showNoInputFile(statusLine);
        return;
    }
    // The CSV goes beside the current file with ".csv", and showExportResult reports success and
    // failure alike.
    const std::string path = exportPathFor(session.currentFileName(), ".csv");
    const auto result = exports::writeCsv(path, session.store(), session.decimalSeparator());
    showExportResult(statusLine, path, result);
}

} // namespace vantorel::ui
