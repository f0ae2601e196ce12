// SPDX-License-Identifier: GPL-3.0-or-later
// What vantorel-archive tells on standard error, in the words vantorel-decode
// uses: "vantorel-archive: message", names in single quotes.
#pragma once

#include <string>
#include <string_view>

namespace vantorel::archiver {

inline constexpr std::string_view ProgramName = "vantorel-archive";

// "vantorel-archive: message" as one line on standard error.
void writeError(std::string_view message);
// 'path', as names appear in the messages.
std::string quotedName(std::string_view name);

} // namespace vantorel::archiver
