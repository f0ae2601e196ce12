// SPDX-License-Identifier: GPL-3.0-or-later
#include "queued_writer.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vantorel::decoder {
namespace {

// A descriptor of its own for what fd writes to, and whether it never blocks.
// A pipe, FIFO or terminal is opened anew through /proc, with O_NONBLOCK on
// that new open file alone: setting it on fd's would reach every other
// program that shares it, a shell among them. Then a write takes what fits and
// says how much, so whatever is cut short at the end is known to the line, and
// the thread waits in poll(), where finish() can wake it. Anything else (a
// socket, a regular file; a system without /proc) is written blocking through
// a duplicate.
int ownDescriptor(int fd, bool& nonBlocking) {
    nonBlocking = false;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) {
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        const int own = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (own >= 0) {
            nonBlocking = true;
            return own;
        }
    }
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

} // namespace

// What the writing thread and its owner share; it outlives the owner when the
// thread is left behind in a blocking write that does not return.
struct QueuedWriter::Shared {
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable progress;
    std::size_t capacity = 0;
    int fd = -1;
    bool nonBlocking = false;
    // Written to wake the thread from poll() when finish() gives up.
    int wakeFd = -1;
    std::string queued;
    // The piece the thread writes, and how much of it is written.
    std::string inHand;
    std::size_t inHandWritten = 0;
    // No more bytes come: the thread ends once the queue is empty.
    bool ending = false;
    // finish() gave up: the thread ends as soon as its write returns.
    bool abandoned = false;
    bool threadDone = false;
    bool readerGone = false;
    int error = 0;
    std::int64_t droppedLines = 0;
    std::int64_t linesLeftAtEnd = 0;

    ~Shared() {
        closeDescriptor();
        if (wakeFd >= 0) {
            ::close(wakeFd);
        }
    }

    void closeDescriptor() {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }

    std::size_t bytesHeld() const { return queued.size() + inHand.size() - inHandWritten; }

    // The writing thread.
    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            work.wait(lock, [&] { return !queued.empty() || ending || abandoned; });
            if (abandoned || queued.empty()) {
                break;
            }
            inHand.swap(queued);
            queued.clear();
            inHandWritten = 0;
            while (inHandWritten < inHand.size() && !abandoned) {
                const char* from = inHand.data() + inHandWritten;
                const std::size_t size = inHand.size() - inHandWritten;
                lock.unlock();
                const ssize_t written = ::write(fd, from, size);
                const int writeError = written < 0 ? errno : 0;
                if (writeError == EAGAIN) {
                    waitForRoom();
                }
                lock.lock();
                if (written >= 0) {
                    inHandWritten += static_cast<std::size_t>(written);
                } else if (writeError != EINTR && writeError != EAGAIN) {
                    fail(writeError);
                }
            }
            inHand.clear();
            inHandWritten = 0;
            progress.notify_all();
        }
        // The reader sees the end of the output now, not when the owner goes.
        closeDescriptor();
        threadDone = true;
        progress.notify_all();
    }

    // Until the reader has taken something, or finish() gives up.
    void waitForRoom() const {
        pollfd waits[2] = {{fd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
        while (::poll(waits, wakeFd >= 0 ? 2 : 1, -1) < 0 && errno == EINTR) {
        }
    }

    // Called with the lock held: nothing more is written.
    void fail(int errorNumber) {
        if (errorNumber == EPIPE) {
            readerGone = true;
        } else {
            error = errorNumber;
        }
        dropEverything();
        abandoned = true;
    }

    void dropEverything() {
        droppedLines +=
            linesIn(queued) +
            linesIn(std::string_view(inHand).substr(std::min(inHandWritten, inHand.size())));
        queued.clear();
        inHandWritten = inHand.size();
    }

    // Called with the lock held.
    void abandon() {
        abandoned = true;
        work.notify_one();
        if (wakeFd >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
        }
    }
};

std::int64_t QueuedWriter::linesIn(std::string_view bytes) {
    return std::count(bytes.begin(), bytes.end(), '\n');
}

QueuedWriter::QueuedWriter(int fd, std::size_t capacity)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->capacity = capacity;
    m_shared->fd = ownDescriptor(fd, m_shared->nonBlocking);
    if (m_shared->fd < 0) {
        m_shared->error = errno;
        m_shared->abandoned = true;
        m_shared->threadDone = true;
        return;
    }
    if (m_shared->nonBlocking) {
        m_shared->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    m_thread = std::thread([shared = m_shared] { shared->run(); });
}

QueuedWriter::~QueuedWriter() {
    finish(std::chrono::steady_clock::time_point::min());
    if (!m_thread.joinable()) {
        return;
    }
    std::unique_lock lock(m_shared->mutex);
    // A thread in poll() ends at once; one in a blocking write that may never
    // return is left to end with the process, keeping the shared part alive.
    const bool canEnd = m_shared->threadDone || (m_shared->nonBlocking && m_shared->wakeFd >= 0);
    lock.unlock();
    if (canEnd) {
        m_thread.join();
    } else {
        m_thread.detach();
    }
}

bool QueuedWriter::write(std::string_view bytes) {
    if (bytes.empty()) {
        return true;
    }
    Shared& shared = *m_shared;
    std::lock_guard lock(shared.mutex);
    const std::size_t held = shared.bytesHeld();
    // A piece larger than the whole capacity still goes to a reader that has
    // taken everything so far.
    if (shared.ending || shared.abandoned || (held > 0 && held + bytes.size() > shared.capacity)) {
        shared.droppedLines += linesIn(bytes);
        return false;
    }
    if (held == 0 && shared.nonBlocking) {
        // A reader that keeps up takes it at once: no copy, no thread to wake.
        const ssize_t written = ::write(shared.fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            if (bytes.empty()) {
                return true;
            }
        }
    }
    shared.queued += bytes;
    shared.work.notify_one();
    return true;
}

bool QueuedWriter::finish(std::chrono::steady_clock::time_point deadline) {
    Shared& shared = *m_shared;
    std::unique_lock lock(shared.mutex);
    shared.ending = true;
    shared.work.notify_one();
    shared.progress.wait_until(lock, deadline,
                               [&] { return shared.threadDone || shared.bytesHeld() == 0; });
    if (shared.bytesHeld() > 0) {
        const std::int64_t before = shared.droppedLines;
        shared.dropEverything();
        shared.linesLeftAtEnd = shared.droppedLines - before;
        shared.abandon();
    }
    return shared.droppedLines == 0 && shared.error == 0 && !shared.readerGone;
}

bool QueuedWriter::readerGone() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->readerGone;
}

std::int64_t QueuedWriter::droppedLines() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->droppedLines;
}

std::int64_t QueuedWriter::linesLeftAtEnd() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->linesLeftAtEnd;
}

std::string QueuedWriter::errorString() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->error == 0 ? std::string() : std::generic_category().message(m_shared->error);
}

} // namespace vantorel::decoder
