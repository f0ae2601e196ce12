// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/write_tlm_command.h"

#include "export/tlm_report.h"
#include "ui/export_status.h"
#include "ui/main_window.h"

namespace vantorel::ui {

namespace {

// The report is 8-bit text: a character outside Latin-1 that the user typed
// into a box becomes "?", one byte, so the columns stay aligned.
std::string eightBit(const QString& text) {
    return text.toLatin1().toStdString();
}

} // namespace

void writeTlmFile(MainWindow& window) {
    if (window.currentFile().isEmpty()) {
        showNoInputFile(window);
        return;
    }
    exports::TlmScreen screen;
    for (int i = 0; i < core::ChannelCount; ++i) {
        auto& texts = screen[static_cast<std::size_t>(i)];
        texts.caption = eightBit(window.channelCaption(i));
        texts.value = eightBit(window.channelValueText(i));
        texts.unit = eightBit(window.channelUnit(i));
    }
    const std::string path = exportPathFor(window.currentFile(), ".tlm");
    showExportResult(window, path, exports::writeTlmReport(path, screen));
}

} // namespace vantorel::ui
