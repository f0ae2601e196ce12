// SPDX-License-Identifier: GPL-3.0-or-later
#include "atomic_file.h"

#include "descriptor_write.h"
#include "temporary_files.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vantorel::exports {
namespace {

constexpr std::size_t BufferSize = 1 << 18;

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string randomSuffix() {
    static constexpr std::string_view Letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::mt19937 generator{std::random_device{}()};
    std::string suffix(8, ' ');
    for (auto& c : suffix) {
        c = Letters[generator() % Letters.size()];
    }
    return suffix;
}

// Syncing the directory makes the rename itself durable. Some file systems
// refuse to sync a directory; the file is written all the same.
void syncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool followLinks(const std::string& path, std::string& target, int& errorNumber) {
    constexpr int MaxLinks = 40; // as the kernel allows
    target = path;
    for (int links = 0; links < MaxLinks; ++links) {
        struct stat status {};
        if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return true;
        }
        std::string contents(
            static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
        const ssize_t size = ::readlink(target.c_str(), contents.data(), contents.size());
        if (size < 0) {
            errorNumber = errno;
            return false;
        }
        contents.resize(static_cast<std::size_t>(size));
        if (contents.empty()) {
            errorNumber = ENOENT;
            return false;
        }
        target = contents.front() == '/' ? contents : directoryOf(target) + "/" + contents;
    }
    errorNumber = ELOOP;
    return false;
}

AtomicFile::AtomicFile(std::string path)
    : m_path(std::move(path)) {
}

AtomicFile::~AtomicFile() {
    discard();
}

bool AtomicFile::open() {
    if (m_path.empty()) {
        fail(ENOENT);
        return false;
    }
    int linkError = 0;
    if (!followLinks(m_path, m_target, linkError)) {
        fail(linkError);
        return false;
    }
    struct stat target {};
    const bool exists = ::stat(m_target.c_str(), &target) == 0;
    if (exists && S_ISDIR(target.st_mode)) {
        fail(EISDIR);
        return false;
    }
    if (exists && (S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode))) {
        return openDirectly();
    }
    if (exists && !S_ISREG(target.st_mode)) {
        fail("not a regular file, character device or FIFO");
        return false;
    }
    const std::string directory = directoryOf(m_target);
    const std::string name = fileNameOf(m_target);
    if (name.empty()) {
        fail(EISDIR);
        return false;
    }
    // The name is registered for the signal handlers before the file exists,
    // so that no moment is left in which a signal would leave it behind.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The name is cut so that a target near the file system's 255-byte name
        // limit still gets a temporary file.
        m_temporaryPath = directory + "/." + name.substr(0, 200) + "." + randomSuffix() + ".tmp";
        TemporaryFiles::add(m_temporaryPath.c_str());
        // O_EXCL with a fresh name, rather than mkstemp, lets the kernel apply the
        // umask to 0666 exactly as for a plain create.
        const int fd =
            ::open(m_temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_fd = fd;
            break;
        }
        const int openError = errno;
        TemporaryFiles::remove(m_temporaryPath.c_str());
        m_temporaryPath.clear();
        if (openError != EEXIST) {
            fail(openError);
            return false;
        }
    }
    if (m_fd < 0) {
        fail(EEXIST);
        return false;
    }
    if (exists) {
        ::fchmod(m_fd, target.st_mode & 07777);
    }
    m_buffer.reserve(BufferSize);
    return true;
}

bool AtomicFile::openDirectly() {
    // A FIFO waits here for its reader, as for a shell redirection.
    const int fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(errno);
        return false;
    }
    m_fd = fd;
    m_direct = true;
    m_buffer.reserve(BufferSize);
    return true;
}

void AtomicFile::write(std::string_view bytes) {
    if (m_fd < 0 || failed()) {
        return;
    }
    if (m_buffer.size() + bytes.size() <= BufferSize) {
        m_buffer += bytes;
        return;
    }
    if (!writeOut(m_buffer)) {
        return;
    }
    m_buffer.clear();
    if (bytes.size() >= BufferSize) {
        writeOut(bytes);
    } else {
        m_buffer += bytes;
    }
}

bool AtomicFile::commit() {
    if (m_fd < 0) {
        if (!failed()) {
            fail(EBADF);
        }
        return false;
    }
    // A device or FIFO cannot be synced, and there is nothing to rename.
    if (!failed() && writeOut(m_buffer)) {
        m_buffer.clear();
        if (!m_direct && ::fsync(m_fd) != 0) {
            fail(errno);
        }
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && !failed()) {
        fail(errno);
    }
    if (m_direct) {
        return !failed();
    }
    if (!failed() && ::rename(m_temporaryPath.c_str(), m_target.c_str()) != 0) {
        fail(errno);
    }
    if (failed()) {
        removeTemporaryFile();
        return false;
    }
    TemporaryFiles::remove(m_temporaryPath.c_str());
    m_temporaryPath.clear();
    syncDirectory(directoryOf(m_target));
    return true;
}

void AtomicFile::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    removeTemporaryFile();
    m_buffer.clear();
}

void AtomicFile::removeTemporaryFile() {
    if (!m_temporaryPath.empty()) {
        // Unlinked before it leaves the registry: a signal in between only
        // unlinks it a second time.
        ::unlink(m_temporaryPath.c_str());
        TemporaryFiles::remove(m_temporaryPath.c_str());
        m_temporaryPath.clear();
    }
}

bool AtomicFile::writeOut(std::string_view bytes) {
    if (const int error = writeFully(m_fd, bytes); error != 0) {
        fail(error);
        return false;
    }
    return true;
}

void AtomicFile::fail(int errorNumber) {
    fail(std::generic_category().message(errorNumber));
}

void AtomicFile::fail(std::string text) {
    if (m_errorString.empty()) {
        m_errorString = std::move(text);
    }
}

WriteResult writeFileAtomically(const std::string& path, std::string_view bytes) {
    AtomicFile file(path);
    if (file.open()) {
        file.write(bytes);
        file.commit();
    }
    return {!file.failed(), file.errorString()};
}

} // namespace vantorel::exports
