// SPDX-License-Identifier: GPL-3.0-or-later
// Imports a KISS log into an archive: the reader takes its frames (the
// station's and gr-satellites' timestamp frames give them their times) and an
// ArchiveWriter in batch mode writes them, the whole file in one transaction.
//
// A file is known by its SHA-256: one imported whole for the same station
// before is not read again. Its frames before the first timestamp frame are
// archived without a time; a file imported again that is not the very same
// file (a recording that grew) adds those frames again, since nothing tells
// them apart.
#pragma once

#include "archive.h"
#include "archive_writer.h"
#include "core/reading_report.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace vantorel::archive {

struct ImportResult {
    bool ok = false;
    // Why the file was not imported (it then left nothing in the archive).
    std::string errorString;
    // The very same file was imported for this station before: nothing was read.
    bool sameFileImported = false;
    WriteCounts counts;
    // What the framing met (empty when the file was not read).
    core::ReadingReport report;
};

struct ImportProgress {
    // Of the file in hand, so far.
    std::int64_t bytesRead = 0;
    std::int64_t frames = 0;
};

class LogImport final {
public:
    // Told how far the file is read after every piece of it; returning false
    // cancels the import (its transaction is rolled back).
    using Progress = std::function<bool(const ImportProgress&)>;

    LogImport(Archive& archive, std::string station);

    ImportResult importFile(const std::string& path, const Progress& progress = {});
    // An in-memory log, as a file of these bytes named name.
    ImportResult importBytes(std::span<const std::uint8_t> log, const std::string& name);

private:
    using ReadPieces =
        std::function<bool(const std::function<bool(std::span<const std::uint8_t>)>&)>;
    ImportResult importPieces(const std::string& name, std::int64_t size, const std::string& sha256,
                              const ReadPieces& readLog, const Progress& progress);

    Archive& m_archive;
    std::string m_station;
};

// One line on how the import of file went: "pass1.kss: 243 frames, 243 new",
// "pass1.kss: 243 frames, all already archived", and what the reading met
// after a ";". Without the line's end.
std::string importSummaryText(const std::string& file, const ImportResult& result);

} // namespace vantorel::archive
