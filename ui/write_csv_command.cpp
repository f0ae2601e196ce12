// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/write_csv_command.h"

#include "export/csv_writer.h"
#include "ui/export_status.h"
#include "ui/main_window.h"

namespace vantorel::ui {

void writeCsvFile(MainWindow& window) {
    if (window.currentFile().isEmpty()) {
        showNoInputFile(window);
        return;
    }
    const std::string path = exportPathFor(window.currentFile(), ".csv");
    const auto result = exports::writeCsv(path, window.store(), window.decimalSeparator());
    showExportResult(window, path, result);
}

} // namespace vantorel::ui
