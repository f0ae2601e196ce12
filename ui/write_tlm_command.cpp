// SPDX-License-Identifier: GPL-3.0-or-later
#include "write_tlm_command.h"

#include "channel_rows.h"
#include "export/tlm_report.h"
#include "export_status.h"
#include "session.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace vantorel::ui {

namespace {

// The report is 8-bit text: a character outside Latin-1 that the user typed
// into a box becomes "?", one byte, so the columns stay aligned.
std::string eightBit(const QString& text) {
    return text.toLatin1().toStdString();
}

} // namespace

void writeTlmFile(const Session& session, const ChannelRows& rows, StatusLine& statusLine) {
    if (session.currentFileName().empty()) {
        showNoInputFile(statusLine);
        return;
    }
    exports::TlmScreen screen;
    for (int i = 0; i < core::ChannelCount; ++i) {
        auto& texts = screen[static_cast<std::size_t>(i)];
        texts.caption = eightBit(rows.selector(i)->text());
        texts.value = eightBit(rows.valueBox(i)->text());
        texts.unit = eightBit(rows.unitLabel(i)->text());
    }
    const std::string path = exportPathFor(session.currentFileName(), ".tlm");
    showExportResult(statusLine, path, exports::writeTlmReport(path, screen));
}

} // namespace vantorel::ui
