// SPDX-License-Identifier: GPL-3.0-or-later
// export-kss --from T [--to T] [--station CALLSIGN] OUT.kss: the frames of a
// range as a KISS log (archive/kiss_export.h) that reads back to the same
// records. The file replaces an earlier one only once it is complete.
#include "archive/kiss_export.h"
#include "archive_argument.h"
#include "commands.h"
#include "export/atomic_file.h"
#include "export/json_text.h"
#include "messages.h"

namespace vantorel::archiver {

// paths.front(), from and to are dereferenced without checks because parseCommandLine requires
// exactly one path and --from for export-kss, and fills in --to.
int runExportKss(const ArchiverOptions& options, const archive::ArchiveLocation& location,
                 Output& out) {
    const std::string& path = options.paths.front();
    const auto opened = openArchive(location, archive::Archive::Access::Read);
    if (!opened) {
        return Failure;
    }
    // The archive is opened first, so an archive failure leaves the output path untouched. Frames
    // written here replace the path only at commit, and a read failure discards them.
    exports::AtomicFile file(path);
    if (!file.open()) {
        writeError("cannot write " + quotedName(path) + ": " + file.errorString());
        return Failure;
    }

    archive::KissExport exporter(*opened);
    const bool written = exporter.write(
        {options.from->time_since_epoch().count(), options.to->time_since_epoch().count()},
        options.station, [&](std::string_view bytes) {
            // Returning true keeps the export going to the end of the range.
            file.write(bytes);
            return true;
        });
    if (!written) {
        file.discard();
        writeError("cannot read the frames: " + exporter.errorString());
        return Failure;
    }
    if (!file.commit()) {
        writeError("cannot write " + quotedName(path) + ": " + file.errorString());
        return Failure;
    }

    // frames is the count reported by the exporter once the file has been committed.
    const std::int64_t frames = exporter.frames();
    std::string text;
    switch (options.format) {
    case OutputFormat::Table:
        // For example, one frame prints "out.kss: 1 frame"; any other count uses "frames".
        text = path + ": " + std::to_string(frames) + (frames == 1 ? " frame" : " frames") + '\n';
        break;
    case OutputFormat::Csv:
        appendCsvField(text, "file");
        appendCsvField(text, "frames");
        text += CsvLineEnd;
        appendCsvField(text, path);
        appendCsvField(text, std::to_string(frames));
        text += CsvLineEnd;
        break;
    case OutputFormat::Json:
        text = "{\"file\":";
        // The path goes through appendJsonName, so it comes out as a JSON string.
        exports::appendJsonName(text, path);
        text += ",\"frames\":" + std::to_string(frames) + "}\n";
        break;
    }
    out.write(text);
    return Success;
}

} // namespace vantorel::archiver
