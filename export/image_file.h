// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a picture so that the target only ever holds its earlier contents or
// the complete new picture: encoded in memory, then written by AtomicFile
// (atomic_file.h), with its treatment of links, devices and signals.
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
