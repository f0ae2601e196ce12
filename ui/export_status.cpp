#include "ui/export_status.h"

#include "export/output_path.h"

#include <QFile>

namespace vantorel::ui {

using namespace Qt::StringLiterals;

QString noInputFileText() {
    return u"no input file"_s;
}

std::string exportPathFor(const QString& currentFile, std::string_view extension) {
    return exports::outputPath(QFile::encodeName(currentFile).toStdString(), extension);
}

QString exportStatusText(const std::string& path, const exports::WriteResult& result) {
    const QString shown = QFile::decodeName(QByteArray::fromStdString(path));
    if (result.ok) {
        return shown + u" has been written"_s;
    }
    return shown + u" could not be written: "_s +
           QString::fromLocal8Bit(QByteArray::fromStdString(result.errorString));
}

} // namespace vantorel::ui
