// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_import.h"

#include "core/kiss_encoder.h"
#include "core/kiss_reader.h"
#include "core/reader_listener.h"
#include "core/telemetry_store.h"
#include "core/utc_time.h"
#include "sha256.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <vector>

namespace vantorel::archive {
namespace {

constexpr std::size_t PieceSize = std::size_t{1} << 20;

// Hands every frame the reader takes to the writer, with the time of the
// latest timestamp frame.
class ImportListener final : public core::ReaderListener {
public:
    explicit ImportListener(ArchiveWriter& writer)
        : m_writer(writer) {}

    void showTimestamp(std::string_view timestamp) override {
        if (const auto time = core::parseUtcTimestamp(timestamp)) {
            m_timeMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(time->time_since_epoch())
                    .count();
        }
    }
    void addHexDumpLine(std::string_view) override {}
    void recordStored(core::ChannelGroup, int) override {}
    void yieldToEvents() override {}
    void fileFinished() override {}
    bool stopRequested() const override { return m_failed; }
    bool wantsHexDumpLines() const override { return false; }
    bool wantsFrames() const override { return true; }

    void frameReceived(const core::ReceivedFrame& frame) override {
        const auto bytes = frame.bytes;
        if (bytes.empty() || m_failed) {
            return;
        }
        const std::uint8_t command = bytes[0];
        if (command == core::kiss::TimestampCommand) {
            // A timestamp frame the reader does not take as a time (no "UTC")
            // leaves the frames after it without one, as it does their records.
            m_timeMs.reset();
            return;
        }
        const std::size_t typeIndex = core::PacketTypePosition - 1;
        if (core::KissReader::isStrayFrame(command,
                                           bytes.size() > typeIndex ? bytes[typeIndex] : 0)) {
            return;
        }
        m_failed = !m_writer.append(bytes, m_timeMs);
        ++m_frames;
    }

    bool failed() const { return m_failed; }
    std::int64_t frames() const { return m_frames; }

private:
    ArchiveWriter& m_writer;
    std::optional<std::int64_t> m_timeMs;
    std::int64_t m_frames = 0;
    bool m_failed = false;
};

// Reads the file at fd piece by piece, from its start, into take.
bool readPieces(int fd, std::vector<std::uint8_t>& buffer,
                const std::function<bool(std::span<const std::uint8_t>)>& take,
                std::string& error) {
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        error = std::strerror(errno);
        return false;
    }
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = std::strerror(errno);
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (!take({buffer.data(), static_cast<std::size_t>(got)})) {
            return true;
        }
    }
}

} // namespace

LogImport::LogImport(Archive& archive, std::string station)
    : m_archive(archive)
    , m_station(std::move(station)) {
}

ImportResult LogImport::importFile(const std::string& path, const Progress& progress) {
    ImportResult result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.errorString = std::strerror(errno);
        return result;
    }
    std::vector<std::uint8_t> buffer(PieceSize);
    // The file's identity first: one imported before is not read again.
    Sha256 hash;
    std::int64_t size = 0;
    std::string error;
    const bool hashed = readPieces(
        fd, buffer,
        [&](std::span<const std::uint8_t> piece) {
            hash.update(piece);
            size += static_cast<std::int64_t>(piece.size());
            return true;
        },
        error);
    if (!hashed) {
        ::close(fd);
        result.errorString = error;
        return result;
    }
    result = importPieces(
        path, size, hash.finish(),
        [&](const auto& take) { return readPieces(fd, buffer, take, error); }, progress);
    ::close(fd);
    if (!result.ok && result.errorString.empty()) {
        result.errorString = error.empty() ? "cancelled" : error;
    }
    return result;
}

ImportResult LogImport::importBytes(std::span<const std::uint8_t> log, const std::string& name) {
    Sha256 hash;
    hash.update(log);
    return importPieces(name, static_cast<std::int64_t>(log.size()), hash.finish(),
                        [&](const auto& take) {
                            take(log);
                            return true;
                        },
                        {});
}

ImportResult LogImport::importPieces(const std::string& name, std::int64_t size,
                                     const std::string& sha256, const ReadPieces& readLog,
                                     const Progress& progress) {
    ImportResult result;
    bool found = false;
    std::int64_t frames = 0;
    if (!ArchiveWriter::findImportedFile(m_archive, sha256, m_station, found, frames,
                                         result.errorString)) {
        return result;
    }
    if (found) {
        result.ok = true;
        result.sameFileImported = true;
        result.counts.frames = frames;
        result.counts.alreadyArchived = frames;
        return result;
    }

    ArchiveWriter writer(m_archive, {SourceKind::File, name, m_station, size, sha256},
                         ArchiveWriter::Mode::Batch);
    ImportListener listener(writer);
    core::TelemetryStore store;
    store.setRetention(core::TelemetryStore::Retention::KeepNewest);
    store.resetCounts();
    core::KissReader reader(store, listener);
    reader.beginStream();
    bool whole = true;
    ImportProgress done;
    const bool read = readLog([&](std::span<const std::uint8_t> piece) {
        whole = reader.feed(piece);
        done.bytesRead += static_cast<std::int64_t>(piece.size());
        done.frames = listener.frames();
        whole = whole && (!progress || progress(done));
        return whole;
    });
    if (!read || !whole) {
        writer.abandon();
        result.errorString = listener.failed() ? writer.errorString() : std::string();
        return result;
    }
    reader.endStream();
    result.report = reader.report();
    if (listener.failed() || !writer.commit()) {
        result.errorString = writer.errorString();
        return result;
    }
    result.ok = true;
    result.counts = writer.counts();
    return result;
}

} // namespace vantorel::archive

namespace vantorel::archive {

std::string importSummaryText(const std::string& file, const ImportResult& result) {
    const WriteCounts& counts = result.counts;
    std::string text =
        file + ": " + std::to_string(counts.frames) + (counts.frames == 1 ? " frame" : " frames");
    if (counts.frames > 0 && counts.alreadyArchived == counts.frames) {
        text += ", all already archived";
    } else {
        text += ", " + std::to_string(counts.newFrames) + " new";
        if (counts.addedReceptions > 0) {
            text +=
                ", " + std::to_string(counts.addedReceptions) + " heard by other stations before";
        }
        if (counts.alreadyArchived > 0) {
            text += ", " + std::to_string(counts.alreadyArchived) + " already archived";
        }
        if (counts.untimed > 0) {
            text += ", " + std::to_string(counts.untimed) + " before the first timestamp";
        }
    }
    if (const std::string findings = core::readingFindings(result.report);
        !result.sameFileImported && !findings.empty()) {
        text += "; " + findings;
    }
    return text;
}

} // namespace vantorel::archive
