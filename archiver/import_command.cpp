// SPDX-License-Identifier: GPL-3.0-or-later
// import [--station CALLSIGN] FILE|DIR...: every log in its own transaction,
// one line each: "pass1.kss: 243 frames, 243 new", "pass1.kss: 243 frames,
// all already archived", with what the reading met after a ";".
#include "archive/log_import.h"
#include "archive_argument.h"
#include "commands.h"
#include "core/reading_report.h"
#include "export/json_text.h"
#include "messages.h"
#include "progress_bar.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vantorel::archiver {
namespace {

namespace fs = std::filesystem;

bool isKissLog(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return extension == ".kss";
}

// The files named, and the logs in the folders named, each folder's in the
// order of their paths. False when a name could not be read.
bool collectFiles(const std::vector<std::string>& names, std::vector<std::string>& files) {
    bool allWell = true;
    for (const std::string& name : names) {
        std::error_code error;
        const fs::file_status status = fs::status(name, error);
        if (error) {
            writeError("cannot read " + quotedName(name) + ": " + error.message());
            allWell = false;
            continue;
        }
        if (!fs::is_directory(status)) {
            files.push_back(name);
            continue;
        }
        std::vector<std::string> found;
        fs::recursive_directory_iterator entries(
            name, fs::directory_options::follow_directory_symlink, error);
        for (; !error && entries != fs::recursive_directory_iterator(); entries.increment(error)) {
            std::error_code typeError;
            if (entries->is_regular_file(typeError) && isKissLog(entries->path())) {
                found.push_back(entries->path().string());
            }
        }
        if (error) {
            writeError("cannot read " + quotedName(name) + ": " + error.message());
            allWell = false;
        }
        if (found.empty() && !error) {
            writeError("no KISS logs (.kss) in " + quotedName(name));
            allWell = false;
        }
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return allWell;
}

std::string summaryText(const std::string& file, const archive::ImportResult& result) {
    const archive::WriteCounts& counts = result.counts;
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
    return text + '\n';
}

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
    if (!result.sameFileImported) {
        out += ",\"report\":{";
        exports::appendReadingReportMembers(out, result.report);
        out += '}';
    }
    out += "}\n";
}

} // namespace

int runImport(const ArchiverOptions& options, const archive::ArchiveLocation& location,
              Output& out) {
    std::vector<std::string> files;
    bool allWell = collectFiles(options.paths, files);
    if (files.empty()) {
        return Failure;
    }
    const auto opened = openArchive(location, archive::Archive::Access::Create);
    if (!opened) {
        return Failure;
    }

    std::int64_t totalBytes = 0;
    for (const std::string& file : files) {
        std::error_code error;
        const auto size = fs::file_size(file, error);
        totalBytes += error ? 0 : static_cast<std::int64_t>(size);
    }
    ProgressBar progress(totalBytes, static_cast<int>(files.size()));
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
        const auto result = import.importFile(file, [&](std::int64_t bytesRead) {
            progress.update(bytesBefore + bytesRead, static_cast<int>(i + 1));
            return true;
        });
        progress.clear();
        std::error_code error;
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
            line = summaryText(file, result);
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
