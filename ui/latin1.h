// SPDX-License-Identifier: GPL-3.0-or-later
// The core's texts are 8-bit: timestamps and hex-dump lines carry bytes of 128
// and above as Latin-1 characters, and so does every caption and unit.
#pragma once

#include <QString>

#include <string_view>

namespace vantorel::ui {

inline QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace vantorel::ui
