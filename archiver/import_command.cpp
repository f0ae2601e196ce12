// SPDX-License-Identifier: GPL-3.0-or-later
// import [--station CALLSIGN] FILE|DIR...: every log in its own transaction,
// one line each: "pass1.kss: 243 frames, 243 new", "pass1.kss: 243 frames,
// all already archived", with what the reading met after a ";".
#include "archive/log_files.h"
#include "archive/log_import.h"
#include "archive_argument.h"
#include "commands.h"
#include "core/reading_report.h"
#include "export/json_text.h"
#include "messages.h"
#include "progress_bar.h"

#include <filesystem>
#include <system_error>

namespace vantorel::archiver {
namespace {

namespace fs = std::filesystem;

// The files named, and the logs in the folders named; false when a name
// could not be read or a folder held no log.
bool collectFiles(const std::vector<std::string>& names, std::vector<std::string>& files) {
    // findKissLogs reports the names it could not use through problems and still returns every log
    // it did find, so one bad name does not stop the other files from being imported; each problem
    // is reported once here.
    std::vector<archive::LogSearchProblem> problems;
    files = archive::findKissLogs(names, problems);
    for (const archive::LogSearchProblem& problem : problems) {
        writeError(problem.kind == archive::LogSearchProblem::Kind::NoLogs
                       ? "no KISS logs (.kss) in " + quotedName(problem.name)
                       : "cannot read " + quotedName(problem.name) + ": " + problem.reason);
    }
    // Only the problems decide the result. files can be non-empty while this returns false, and
    // runImport then imports those files but still ends in Failure.
    return problems.empty();
}

// Seven fields in the order of the header runImport writes: the file, the five counts, then the
// findings. The findings field is empty when result.sameFileImported is set.
void appendCsvLine(std::string& out, const std::string& file, const archive::ImportResult& result) {
    const archive::WriteCounts& counts = result.counts;
    appendCsvField(out, file);
    for (const std::int64_t count : {counts.frames, counts.newFrames, counts.addedReceptions,
                                     counts.alreadyArchived, counts.untimed}) {
        appendCsvField(out, std::to_string(count));
    }
    appendCsvField(out,
                   result.sameFileImported ? std::string() : core::readingFindings(result.report));
    out += CsvLineEnd;
}

void appendJsonLine(std::string& out, const std::string& file,
                    const archive::ImportResult& result) {
    const archive::WriteCounts& counts = result.counts;
    out += "{\"file\":";
    exports::appendJsonName(out, file);
    out += ",\"frames\":" + std::to_string(counts.frames);
    out += ",\"new\":" + std::to_string(counts.newFrames);
    out += ",\"heardByOtherStations\":" + std::to_string(counts.addedReceptions);
    out += ",\"alreadyArchived\":" + std::to_string(counts.alreadyArchived);
    out += ",\"beforeFirstTimestamp\":" + std::to_string(counts.untimed);
    out += ",\"sameFileImported\":";
    out += result.sameFileImported ? "true" : "false";
    // The report member is written only when the file was not imported before, so a reader of
    // these lines must treat it as optional.
    if (!result.sameFileImported) {
        out += ",\"report\":{";
        exports::appendReadingReportMembers(out, result.report);
        out += '}';
    }
    out += "}\n";
}

} // namespace

// Each file goes through importFile in turn. A file that fails is reported, gets no summary line
// and makes the run end in Failure, but the run still goes on to the next file.
int runImport(const ArchiverOptions& options, const archive::ArchiveLocation& location,
              Output& out) {
    std::vector<std::string> files;
    bool allWell = collectFiles(options.paths, files);
    // Nothing was found at all, so the archive is not opened; the problems were already reported
    // by collectFiles.
    if (files.empty()) {
        return Failure;
    }
    const auto opened = openArchive(location, archive::Archive::Access::Create);
    if (!opened) {
        return Failure;
    }

    // Sizes are summed up front so the bar has a fixed total for its percentage. A file whose size
    // cannot be read adds 0.
    std::int64_t totalBytes = 0;
    for (const std::string& file : files) {
        std::error_code error;
        const auto size = fs::file_size(file, error);
        totalBytes += error ? 0 : static_cast<std::int64_t>(size);
    }
    ProgressBar progress(totalBytes, static_cast<int>(files.size()));
    // An absent --station becomes the empty string.
    archive::LogImport import(*opened, options.station.value_or(std::string()));
    if (options.format == OutputFormat::Csv) {
        std::string header;
        for (const char* heading : {"file", "frames", "new", "heard by other stations",
                                    "already archived", "before first timestamp", "findings"}) {
            appendCsvField(header, heading);
        }
        out.write(header + std::string(CsvLineEnd));
    }
    std::int64_t bytesBefore = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        // The callback passes the bytes of the earlier files plus this file's bytes read, and the
        // file number counted from 1 (i + 1). It returns true every time.
        const auto result = import.importFile(file, [&](const archive::ImportProgress& done) {
            progress.update(bytesBefore + done.bytesRead, static_cast<int>(i + 1));
            return true;
        });
        // The bar is wiped before any error or summary line is written, so those lines do not land
        // on top of it.
        progress.clear();
        std::error_code error;
        // The size is read again with the same rule as the total (unreadable counts 0), so
        // bytesBefore stays in step with totalBytes.
        const auto size = fs::file_size(file, error);
        bytesBefore += error ? 0 : static_cast<std::int64_t>(size);
        if (!result.ok) {
            writeError("cannot import " + quotedName(file) + ": " + result.errorString +
                       "; nothing of it was archived");
            allWell = false;
            continue;
        }
        std::string line;
        switch (options.format) {
        case OutputFormat::Table:
            line = archive::importSummaryText(file, result) + '\n';
            break;
        case OutputFormat::Csv:
            appendCsvLine(line, file, result);
            break;
        case OutputFormat::Json:
            appendJsonLine(line, file, result);
            break;
        }
        out.write(line);
    }
    return allWell ? Success : Failure;
}

} // namespace vantorel::archiver
