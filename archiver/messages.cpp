// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages.h"

#include <cstdio>

namespace vantorel::archiver {

// The whole line is built first and written in one fwrite call, so the prefix, message and newline
// do not go out in separate writes.
void writeError(std::string_view message) {
    std::string line(ProgramName);
    line += ": ";
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string quotedName(std::string_view name) {
    std::string text(1, '\'');
    text += name;
    text += '\'';
    return text;
}

} // namespace vantorel::archiver
