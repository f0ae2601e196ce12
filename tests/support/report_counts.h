// SPDX-License-Identifier: GPL-3.0-or-later
// A reading report's counts in a fixed order, so that a difference shows which
// count it is.
#pragma once

#include "core/reading_report.h"

#include <QString>

namespace vantorel::testsupport {

inline QString reportCounts(const core::ReadingReport& report) {
    return QStringLiteral("bytes %1, frames %2, outside %3, bad escapes %4, cut off %5, "
                          "too long %6, empty %7, unknown %8, dropped %9")
        .arg(report.bytes)
        .arg(report.frames)
        .arg(report.bytesOutsideFrames)
        .arg(report.badEscapes)
        .arg(report.framesCutOff)
        .arg(report.framesTooLong)
        .arg(report.emptyFrames)
        .arg(report.unknownPacketTypes)
        .arg(report.droppedAtCapacity);
}

} // namespace vantorel::testsupport
