// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a picture so that the target only ever holds its earlier contents or
// the complete new picture: through a temporary file in the same directory,
// renamed over the target once the encoder has finished.
#pragma once

#include <QString>

class QImage;

namespace vantorel::exports {

struct ImageWriteResult {
    bool ok = false;
    // Why the picture could not be written; empty when ok.
    QString errorString;
};

// format is an image format name Qt knows ("bmp", "png").
ImageWriteResult writeImageAtomically(const QImage& image, const QString& path, const char* format);

} // namespace vantorel::exports
