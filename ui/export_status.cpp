// SPDX-License-Identifier: GPL-3.0-or-later
#include "export_status.h"

#include "export/output_path.h"
#include "status_line.h"

#include <QFile>

namespace vantorel::ui {

using namespace Qt::StringLiterals;

std::string exportPathFor(const std::string& currentFileName, std::string_view extension) {
    return exports::outputPath(currentFileName, extension);
}

void showNoInputFile(StatusLine& statusLine) {
    statusLine.showMessage(u"no input file"_s, StatusLine::Outcome::Failure);
}

void showExportResult(StatusLine& statusLine, const std::string& path,
                      const exports::WriteResult& result) {
    // The path is turned into text through the file-system encoding, as the file name would be
    // shown.
    const QString shown = QFile::decodeName(QByteArray::fromStdString(path));
    if (result.ok) {
        statusLine.showResult(shown, u" has been written"_s, StatusLine::Outcome::Success);
        return;
    }
    // The writer's error text is decoded from the local 8-bit encoding and follows the path as a
    // failure.
    statusLine.showResult(shown,
                          u" could not be written: "_s +
                              QString::fromLocal8Bit(QByteArray::fromStdString(result.errorString)),
                          StatusLine::Outcome::Failure);
}

} // namespace vantorel::ui
