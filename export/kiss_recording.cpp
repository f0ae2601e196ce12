// SPDX-License-Identifier: GPL-3.0-or-later
#include "kiss_recording.h"

#include "core/kiss_encoder.h"
#include "core/utc_time.h"
#include "descriptor_write.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace vantorel::exports {
namespace {

namespace chrono = std::chrono;
namespace kiss = core::kiss;

// Syncing the directory makes the new file's name itself durable. Some file
// systems refuse to sync a directory; the recording goes on all the same.
void syncDirectoryOf(const std::string& path) {
    // "pass.kss" has no slash and syncs ".", "/pass.kss" syncs "/", and "a/b/pass.kss" syncs
    // "a/b".
    const std::size_t slash = path.rfind('/');
    const std::string directory =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A directory that cannot be opened is skipped without an error.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::string recordingFileName(chrono::system_clock::time_point time, int number) {
    std::string name = "vantorel-" + core::utcCompactText(time);
    if (number > 1) {
        name += '-' + std::to_string(number);
    }
    return name + ".kss";
}

KissRecording::KissRecording(Clock clock)
    : m_clock(std::move(clock)) {
}

KissRecording::~KissRecording() {
    close();
}

bool KissRecording::open(const std::string& path) {
    return create(path) == 0;
}

bool KissRecording::openNew(const std::string& folder, chrono::system_clock::time_point time) {
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + '/';
    int error = 0;
    for (int number = 1; number <= MaximumRecordingNameNumber; ++number) {
        error = create(prefix + recordingFileName(time, number));
        // Only a name taken by an existing file moves on to the next number; any other failure
        // ends the search at once, with its errorString.
        if (error != EEXIST) {
            break;
        }
    }
    return error == 0;
}

int KissRecording::create(const std::string& path) {
    if (isOpen()) {
        close();
    }
    // All per-file state is reset before the open, so a failed create keeps nothing of the earlier
    // file, and each of openNew's tries reports its own error.
    m_path = path;
    m_errorString.clear();
    m_stampedSecond = chrono::seconds{-1};
    m_tncSendsTimestamps = false;
    m_stationStamp.clear();
    m_pending.clear();
    m_batching = false;
    if (path.empty()) {
        fail(ENOENT);
        return ENOENT;
    }
    // O_EXCL makes an existing file fail with EEXIST instead of being opened; openNew relies on
    // that.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        fail(error);
        return error;
    }
    m_fd = fd;
    syncDirectoryOf(path);
    m_lastSync = m_clock();
    m_unsynced = false;
    return 0;
}

bool KissRecording::record(std::span<const std::uint8_t> frame,
                           std::span<const std::uint8_t> asReceived) {
    // Cleared first, so a record() that returns early, or writes no stamp, leaves stationStamp()
    // empty.
    m_stationStamp.clear();
    if (!isOpen() || failed()) {
        return false;
    }
    // A batch's frames arrived together: one reading of the clock serves them
    // all, which a burst of thousands of frames notices.
    const auto now = m_batching ? m_batchTime : m_clock();
    const bool timestampFrame = !frame.empty() && frame.front() == kiss::TimestampCommand;
    // Once set, this stays until the next create(): a single TNC timestamp frame ends the
    // station's stamps for the rest of the file.
    m_tncSendsTimestamps = m_tncSendsTimestamps || timestampFrame;

    if (!m_batching) {
        m_pending.clear();
    }
    const auto second = chrono::floor<chrono::seconds>(now).time_since_epoch();
    // At most one stamp per clock second: frames at 12:00:00.2 and 12:00:00.9 share one, a frame
    // at 12:00:01.1 gets another.
    if (!timestampFrame && !m_tncSendsTimestamps && second != m_stampedSecond) {
        m_stampedSecond = second;
        const std::string text = core::utcTimestampText(now);
        m_stationStamp.reserve(text.size() + 1);
        m_stationStamp.push_back(kiss::TimestampCommand);
        m_stationStamp.insert(m_stationStamp.end(), text.begin(), text.end());
        core::appendKissFrame(m_pending, kiss::TimestampCommand, text);
    }
    m_pending += static_cast<char>(kiss::Fend);
    if (!asReceived.empty()) {
        m_pending.append(reinterpret_cast<const char*>(asReceived.data()), asReceived.size());
    } else {
        if (frame.empty()) {
            // Two FENDs alone are no frame to the reader; a lone FESC is a frame
            // of no positions, which is what the TNC sent.
            m_pending += static_cast<char>(kiss::Fesc);
        }
        core::appendKissEscaped(
            m_pending, std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
    }
    m_pending += static_cast<char>(kiss::Fend);
    // Inside a batch nothing is written yet and the call is true; endBatch() or close() writes it.
    return m_batching || writePending();
}

void KissRecording::beginBatch() {
    // A beginBatch() inside a batch is ignored, keeping the first clock reading and the frames
    // collected so far.
    if (!m_batching) {
        m_batching = true;
        m_batchTime = m_clock();
        m_pending.clear();
    }
}

bool KissRecording::endBatch() {
    if (!m_batching) {
        return !failed();
    }
    m_batching = false;
    if (!isOpen() || failed() || m_pending.empty()) {
        return !failed();
    }
    return writePending();
}

bool KissRecording::writePending() {
    if (!writeAll(m_pending)) {
        return false;
    }
    m_pending.clear();
    // The write is synced here only when a second has passed since the last sync; otherwise a
    // later syncIfDue() or close() does it.
    m_unsynced = true;
    return syncIfDue();
}

bool KissRecording::syncIfDue() {
    if (!isOpen() || failed() || !m_unsynced) {
        return !failed();
    }
    const auto now = m_clock();
    // A clock set back counts as due, so a step of the system time never stops the syncs.
    if (now - m_lastSync >= chrono::seconds{1} || now < m_lastSync) {
        return sync();
    }
    return true;
}

bool KissRecording::close() {
    if (!isOpen()) {
        return !failed();
    }
    // Flushes an open batch first, so frames collected since beginBatch() reach the file before it
    // closes.
    endBatch();
    if (m_unsynced && !failed()) {
        sync();
    }
    // A close() error is recorded only when no earlier error is; the descriptor is given up either
    // way.
    if (::close(m_fd) != 0 && !failed()) {
        fail(errno);
    }
    m_fd = -1;
    return !failed();
}

bool KissRecording::writeAll(std::string_view bytes) {
    if (const int error = writeFully(m_fd, bytes); error != 0) {
        fail(error);
        return false;
    }
    return true;
}

bool KissRecording::sync() {
    if (::fdatasync(m_fd) != 0) {
        fail(errno);
        return false;
    }
    m_lastSync = m_clock();
    m_unsynced = false;
    return true;
}

void KissRecording::fail(int errorNumber) {
    // Only the first error is kept; later ones leave it, until create() clears it for a new file.
    if (m_errorString.empty()) {
        m_errorString = std::generic_category().message(errorNumber);
    }
}

} // namespace vantorel::exports
