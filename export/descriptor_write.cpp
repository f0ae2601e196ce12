// SPDX-License-Identifier: GPL-3.0-or-later
#include "descriptor_write.h"

#include <cerrno>
#include <unistd.h>

namespace vantorel::exports {

int writeFully(int fd, std::string_view bytes) {
    // Empty input writes nothing and returns 0.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            // An interrupted write is retried with the bytes unchanged; any other error returns at
            // once, and bytes already written stay written.
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

} // namespace vantorel::exports
