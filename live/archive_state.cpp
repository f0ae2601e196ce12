// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive_state.h"

namespace vantorel::live {
namespace {

using Phase = archive::LiveArchiveStatus::Phase;

QString quotedText(const QString& text) {
    return u'\'' + text + u'\'';
}

// Singular only for exactly 1: 0 gives "0 frames", 1 gives "1 frame".
QString framesText(std::int64_t frames) {
    return QString::number(frames) + (frames == 1 ? u" frame" : u" frames");
}

// The error arrives as std::string and is read as UTF-8.
QString errorText(const archive::LiveArchiveStatus& status) {
    return QString::fromStdString(status.error);
}

// Archived and waiting counts, as "243 frames archived, 0 waiting"; the waiting count carries no
// frame word.
QString progressText(const archive::LiveArchiveStatus& status) {
    return framesText(status.archived) + u" archived, " + QString::number(status.waiting()) +
           u" waiting";
}

} // namespace

QString describeArchiveReturn(const ArchiveState& state) {
    return u"the archive " + quotedText(state.location) + u" is back: " +
           progressText(state.status);
}

QString describeArchive(const ArchiveState& state) {
    const archive::LiveArchiveStatus& status = state.status;
    const QString location = quotedText(state.location);
    // Opening, Writing and Unreachable return from the switch; Finished breaks out to the text
    // below it.
    switch (status.phase) {
    case Phase::Opening:
        return u"archiving to " + location + u" as " + state.station;
    case Phase::Writing:
        return u"archiving to " + location + u" as " + state.station + u": " + progressText(status);
    case Phase::Unreachable:
        return u"cannot write to the archive " + location + u": " + errorText(status) + u" — " +
               framesText(status.waiting()) + (status.waiting() == 1 ? u" waits" : u" wait") +
               u"; reception and recording go on";
    case Phase::Finished:
        break;
    }
    // Finished with nothing waiting gives the short summary; otherwise the operator is told how
    // many of the taken frames are missing, e.g. 12 of 243, and the import command that adds them
    // from the recording.
    if (status.waiting() == 0) {
        return u"archived " + framesText(status.archived) + u" to " + location;
    }
    return location + u": " + QString::number(status.waiting()) + u" of " +
           framesText(status.taken) +
           u" not archived; the recording has them: vantorel-archive import --station " +
           state.station + u' ' + quotedText(state.recording);
}

QString describeArchiveBriefly(const ArchiveState& state) {
    const archive::LiveArchiveStatus& status = state.status;
    // Same phases as describeArchive, without location, station or import command, so the text
    // fits the status line.
    switch (status.phase) {
    case Phase::Opening:
    case Phase::Writing:
        return u"archive: " + framesText(status.archived);
    case Phase::Unreachable:
        return u"archive away, " + framesText(status.waiting()) + u" waiting: " + errorText(status);
    case Phase::Finished:
        break;
    }
    if (status.waiting() == 0) {
        return u"archived " + framesText(status.archived);
    }
    return framesText(status.waiting()) + u" not archived";
}

// True for Unreachable always and for Finished only with frames waiting; Opening and Writing
// never.
bool archiveNeedsAttention(const ArchiveState& state) {
    return state.status.phase == Phase::Unreachable ||
           (state.status.phase == Phase::Finished && state.status.waiting() > 0);
}

} // namespace vantorel::live
