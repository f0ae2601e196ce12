// SPDX-License-Identifier: GPL-3.0-or-later
#include "shown_text.h"

#include <algorithm>

namespace vantorel::core {

std::string shownText(std::string_view text) {
    std::string shown;
    appendShownText(shown, text);
    return shown;
}

void appendShownText(std::string& out, std::string_view text) {
    // Only the part appended here is rewritten, so any control characters out already held stay as
    // they are; shownText starts from an empty string.
    const std::size_t start = out.size();
    out += text;
    std::replace_if(
        out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
        [](char c) { return isControlCharacter(static_cast<unsigned char>(c)); }, '?');
}

} // namespace vantorel::core
