// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a whole buffer to a file descriptor, which write() may take in parts
// or be interrupted in.
#pragma once

#include <string_view>

namespace vantorel::exports {

// Writes every byte, retrying short and interrupted writes. Returns 0, or the
// errno of the write that failed.
int writeFully(int fd, std::string_view bytes);

} // namespace vantorel::exports
