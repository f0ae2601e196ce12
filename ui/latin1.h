// SPDX-License-Identifier: GPL-3.0-or-later
// The core's texts are 8-bit: timestamps and hex-dump lines carry bytes of 128
// and above as Latin-1 characters, and so does every caption and unit.
//
// Text that came from a log or a TNC (a timestamp) is shown as shownLatin1
// gives it: its control characters as "?" (core/shown_text.h), so that a line
// feed or an escape in a timestamp frame never breaks or rewrites a label.
#pragma once

#include "core/shown_text.h"

#include <QString>

#include <string_view>

namespace vantorel::ui {

inline QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString shownLatin1(std::string_view text) {
    QString shown = latin1(text);
    for (QChar& character : shown) {
        if (character.unicode() < 0x100 &&
            core::isControlCharacter(static_cast<unsigned char>(character.unicode()))) {
            character = u'?';
        }
    }
    return shown;
}

} // namespace vantorel::ui
