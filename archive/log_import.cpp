// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_import.h"

#include "core/kiss_reader.h"
#include "core/telemetry_store.h"
#include "log_frames.h"
#include "sha256.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <vector>

namespace vantorel::archive {
namespace {

// One buffer of this size serves both passes over a file, the hashing pass and the import.
constexpr std::size_t PieceSize = std::size_t{1} << 20;

// Reads the file at fd piece by piece, from its start, into take.
bool readPieces(int fd, std::vector<std::uint8_t>& buffer,
                const std::function<bool(std::span<const std::uint8_t>)>& take,
                std::string& error) {
    // The same descriptor is read twice, first for the hash and then for the import, so each pass
    // starts again at offset 0.
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        error = std::strerror(errno);
        return false;
    }
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            // A read interrupted by a signal is tried again and does not count as an error.
            if (errno == EINTR) {
                continue;
            }
            error = std::strerror(errno);
            return false;
        }
        if (got == 0) {
            return true;
        }
        // When take refuses a piece, the reading ends with true, because a stop is no read error.
        // importPieces sees the stop through its own whole flag.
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
    // The size is counted from the bytes that were hashed, so the size and the hash describe the
    // same read.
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
    // The second pass writes any read error into the same error string that importFile checks
    // below.
    result = importPieces(
        path, size, hash.finish(),
        [&](const auto& take) { return readPieces(fd, buffer, take, error); }, progress);
    ::close(fd);
    // A failure with no reason from importPieces means either a read error, taken from error, or a
    // stop by progress or the reader, reported as "cancelled".
    if (!result.ok && result.errorString.empty()) {
        result.errorString = error.empty() ? "cancelled" : error;
    }
    return result;
}

// The whole log is hashed at once and given to take as a single piece, with no progress callback.
// The true returned means only that nothing failed to read; a stop still shows through whole in
// importPieces.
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
    // The lookup is by the file's SHA-256 and the station. A file found this way is not read
    // again, and its earlier frame count is reported as entirely already archived.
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
    // When writer.append returns false, the reading stops, and listener.stopped() then shows that
    // the failure came from the writer.
    LogFrames listener(
        [&writer](std::span<const std::uint8_t> frame, std::optional<std::int64_t> timeMs) {
            return writer.append(frame, timeMs);
        });
    // The store lives only for this import; of the reading, only reader.report() is kept.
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
        // An empty progress never cancels; a progress that returns false stops the reading after
        // the current piece.
        whole = whole && (!progress || progress(done));
        return whole;
    });
    // Nothing is committed from a reading that did not finish. The writer's message is given only
    // when the writer itself stopped the reading; otherwise the reason is left to the caller.
    if (!read || !whole) {
        writer.abandon();
        result.errorString = listener.stopped() ? writer.errorString() : std::string();
        return result;
    }
    reader.endStream();
    result.report = reader.report();
    // An append may fail on the last frame without the feed returning false, so the listener is
    // checked again before the commit.
    if (listener.stopped() || !writer.commit()) {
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
    // With 3 frames, all of them archived before, this gives "f: 3 frames, all already archived".
    // With 3 frames, 1 new and 2 archived, it gives "f: 3 frames, 1 new, 2 already archived". With
    // 0 frames, it gives "f: 0 frames, 0 new".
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
    // A file that was imported before was not read this time, so it has no reading findings to
    // add.
    if (const std::string findings = core::readingFindings(result.report);
        !result.sameFileImported && !findings.empty()) {
        text += "; " + findings;
    }
    return text;
}

} // namespace vantorel::archive
