// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a whole file so that the target only ever holds its earlier contents or
// the complete new ones.
//
// The bytes go to a temporary file in the target's own directory (so the final
// rename never crosses a file system), are flushed and synced, and only then is
// the temporary file renamed over the target. On any failure the temporary file
// is removed, an earlier target is left byte for byte as it was, and the reason
// ("Permission denied", "No space left on device") is handed to the caller.
//
// A new target gets the permissions of a normal create (0666 less the umask); a
// replaced target keeps its own.
//
// A target that is a symbolic link is followed: the file it leads to is
// replaced (its temporary file beside it) and the link stays a link. A target
// that is a character device (/dev/null, a terminal) or a FIFO is written
// directly, as a shell redirection would, and never replaced; a block device
// or a socket is refused. While a temporary file exists, its name is known to
// the signal handlers of temporary_files.h.
#pragma once

#include <string>
#include <string_view>

namespace vantorel::exports {

struct WriteResult {
    bool ok = false;
    // Why the file could not be written; empty when ok.
    std::string errorString;
};

// A file written in pieces: open(), any number of write(), then commit(). If
// commit() is never reached or fails, the target is untouched.
class AtomicFile final {
public:
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    AtomicFile(AtomicFile&&) = delete;
    AtomicFile& operator=(AtomicFile&&) = delete;

    // Creates the temporary file beside the target. False when the directory
    // cannot take it; errorString() says why.
    bool open();
    // Buffered in large blocks. The first failure is kept and reported by
    // commit(); later writes are ignored.
    void write(std::string_view bytes);
    // Writes what is buffered, syncs, and renames the file over the target.
    bool commit();
    // Removes the temporary file; the target stays as it was.
    void discard();

    const std::string& path() const { return m_path; }
    // The open descriptor of a target written in place (a character device or
    // a FIFO), for a caller that writes to it from a thread of its own; -1 for
    // a file written through a temporary file. Valid until commit() or discard().
    int directDescriptor() const { return m_direct ? m_fd : -1; }
    const std::string& errorString() const { return m_errorString; }
    bool failed() const { return !m_errorString.empty(); }

private:
    bool writeOut(std::string_view bytes);
    bool openDirectly();
    void removeTemporaryFile();
    void fail(int errorNumber);
    void fail(std::string text);

    std::string m_path;
    // m_path with its links followed: the file that is replaced.
    std::string m_target;
    std::string m_temporaryPath;
    // Written in place: a character device or a FIFO.
    bool m_direct = false;
    std::string m_buffer;
    std::string m_errorString;
    int m_fd = -1;
};

// The whole file in one call.
WriteResult writeFileAtomically(const std::string& path, std::string_view bytes);

// The file that AtomicFile writes for path: path with every symbolic link along
// the chain at its end followed (links in its directories need no following:
// the temporary file goes beside the final name either way). A name that does
// not exist ends the chain: it is created. False with errorNumber when a link
// cannot be read or the chain is too long.
bool followLinks(const std::string& path, std::string& target, int& errorNumber);

} // namespace vantorel::exports
