// SPDX-License-Identifier: GPL-3.0-or-later
// export-kss --from T [--to T] [--station CALLSIGN] OUT.kss: the frames of a
// range as a KISS log, each second's frames after a station timestamp frame
// ("YYYY-MM-DD HH:MM:SS UTC"), so the reader gives back the same records:
// the archive can always hand its data back in the station's own format. The
// file replaces an earlier one only once it is complete.
#include "archive/record_query.h"
#include "archive_argument.h"
#include "commands.h"
#include "core/kiss_encoder.h"
#include "core/utc_time.h"
#include "export/atomic_file.h"
#include "export/json_text.h"
#include "messages.h"

namespace vantorel::archiver {

int runExportKss(const ArchiverOptions& options, const archive::ArchiveLocation& location,
                 Output& out) {
    const std::string& path = options.paths.front();
    const auto opened = openArchive(location, archive::Archive::Access::Read);
    if (!opened) {
        return Failure;
    }
    exports::AtomicFile file(path);
    if (!file.open()) {
        writeError("cannot write " + quotedName(path) + ": " + file.errorString());
        return Failure;
    }

    std::int64_t frames = 0;
    std::int64_t stampedSecond = -1;
    std::string bytes;
    archive::RecordQuery query(*opened);
    const bool read = query.frames(
        {options.from->time_since_epoch().count(), options.to->time_since_epoch().count()},
        options.station, [&](const archive::ArchivedFrame& frame) {
            bytes.clear();
            const std::int64_t second = frame.timeMs / 1000;
            if (second != stampedSecond) {
                stampedSecond = second;
                core::appendKissFrame(bytes, core::kiss::TimestampCommand,
                                      core::utcTimestampText(core::UtcMilliseconds{
                                          std::chrono::milliseconds{frame.timeMs}}));
            }
            const std::string_view payload(reinterpret_cast<const char*>(frame.bytes.data()) + 1,
                                           frame.bytes.size() - 1);
            core::appendKissFrame(bytes, frame.bytes.front(), payload);
            file.write(bytes);
            ++frames;
            return true;
        });
    if (!read) {
        file.discard();
        writeError("cannot read the frames: " + query.errorString());
        return Failure;
    }
    if (!file.commit()) {
        writeError("cannot write " + quotedName(path) + ": " + file.errorString());
        return Failure;
    }

    std::string text;
    switch (options.format) {
    case OutputFormat::Table:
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
        exports::appendJsonName(text, path);
        text += ",\"frames\":" + std::to_string(frames) + "}\n";
        break;
    }
    out.write(text);
    return Success;
}

} // namespace vantorel::archiver
