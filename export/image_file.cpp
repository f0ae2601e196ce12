// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/image_file.h"

#include "export/atomic_file.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <string_view>

namespace vantorel::exports {

ImageWriteResult writeImageAtomically(const QImage& image, const QString& path,
                                      const char* format) {
    // Encoded in memory, then written by the atomic file writer. Through
    // QSaveFile, a write that failed after a short one (a file size limit
    // reached mid-write) went unnoticed: the cut file was renamed into place
    // and reported as written, and the converter's -D then deleted the only
    // whole copy. The atomic writer also names the cause of a failure and
    // follows links and devices as every other output does.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) {
        return {false, writer.errorString()};
    }
    const WriteResult written = writeFileAtomically(
        QFile::encodeName(path).toStdString(),
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!written.ok) {
        return {false, QString::fromLocal8Bit(written.errorString)};
    }
    return {true, QString()};
}

} // namespace vantorel::exports
