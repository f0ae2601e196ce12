// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/image_file.h"

#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

namespace vantorel::exports {

ImageWriteResult writeImageAtomically(const QImage& image, const QString& path,
                                      const char* format) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {false, file.errorString()};
    }
    QImageWriter writer(&file, format);
    if (!writer.write(image)) {
        file.cancelWriting();
        return {false, writer.errorString()};
    }
    if (!file.commit()) {
        return {false, file.errorString()};
    }
    return {true, QString()};
}

} // namespace vantorel::exports
