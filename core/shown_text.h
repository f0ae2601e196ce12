// SPDX-License-Identifier: GPL-3.0-or-later
// Text that comes from a log or a TNC (a timestamp frame's text), as it is
// shown and written: every control character (below 0x20, and DEL 0x7F) as
// "?", everything else as it is, bytes of 128 and above included.
//
// A timestamp frame may carry any bytes. Written raw, a line feed or a carriage
// return would split a hex-dump line or a CSV row in two, and an escape
// sequence would rewrite the user's terminal. The hex dump, the CSV, the TLM
// report and the window's labels show the text this way. JSON keeps every byte
// instead: it escapes what is below 0x20 as JSON does (DEL needs no escape).
#pragma once

#include <string>
#include <string_view>

namespace vantorel::core {

constexpr bool isControlCharacter(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// text with every control character as "?".
std::string shownText(std::string_view text);
// Appends shownText(text) to out.
void appendShownText(std::string& out, std::string_view text);

} // namespace vantorel::core
