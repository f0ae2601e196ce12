#include "atomic_file.h"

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
    const std::string directory = directoryOf(m_path);
    const std::string name = fileNameOf(m_path);
    if (name.empty()) {
        fail(EISDIR);
        return false;
    }
    // O_EXCL with a fresh name, rather than mkstemp, lets the kernel apply the
    // umask to 0666 exactly as for a plain create.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The name is cut so that a target near the file system's 255-byte name
        // limit still gets a temporary file.
        std::string candidate =
            directory + "/." + name.substr(0, 200) + "." + randomSuffix() + ".tmp";
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_temporaryPath = std::move(candidate);
            break;
        }
        if (errno != EEXIST) {
            fail(errno);
            return false;
        }
    }
    if (m_fd < 0) {
        fail(EEXIST);
        return false;
    }
    struct stat target {};
    if (::stat(m_path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
        ::fchmod(m_fd, target.st_mode & 07777);
    }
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
    if (!failed() && writeOut(m_buffer)) {
        m_buffer.clear();
        if (::fsync(m_fd) != 0) {
            fail(errno);
        }
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && !failed()) {
        fail(errno);
    }
    if (!failed() && ::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0) {
        fail(errno);
    }
    if (failed()) {
        ::unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
        return false;
    }
    m_temporaryPath.clear();
    syncDirectory(directoryOf(m_path));
    return true;
}

void AtomicFile::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporaryPath.empty()) {
        ::unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
    }
    m_buffer.clear();
}

bool AtomicFile::writeOut(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void AtomicFile::fail(int errorNumber) {
    if (m_errorString.empty()) {
        m_errorString = std::generic_category().message(errorNumber);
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
