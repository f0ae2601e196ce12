// SPDX-License-Identifier: GPL-3.0-or-later
// Where a live reception's archiving stands, and the text that shows it to
// the operator: in full on the decoder's standard error and in the tooltip
// of the window's status line,
//
//   archiving to 'archive.sqlite' as QZ9GS
//   archiving to 'archive.sqlite' as QZ9GS: 243 frames archived, 0 waiting
//   cannot write to the archive 'postgresql://op@db/mission': connection
//     refused — 12 frames wait; reception and recording go on
//   the archive 'postgresql://op@db/mission' is back: 243 frames archived,
//     0 waiting
//   archived 243 frames to 'archive.sqlite'
//   'archive.sqlite': 12 of 243 frames not archived; the recording has
//     them: vantorel-archive import --station QZ9GS 'pass.kss'
//
// and briefly on the status line:
//
//   archive: 243 frames
//   archive away, 12 frames waiting: connection refused
//   12 frames not archived
//
// A location is shown without its password.
#pragma once

#include "archive/live_archive_feed.h"

#include <QMetaType>
#include <QString>

namespace vantorel::live {

struct ArchiveState {
    archive::LiveArchiveStatus status;
    // The archive as shown: its path, or its URI without a password.
    QString location;
    QString station;
    // The recording, which holds what the archive did not take.
    QString recording;
};

QString describeArchive(const ArchiveState& state);
// Said once when writing resumes after the archive was away.
QString describeArchiveReturn(const ArchiveState& state);
QString describeArchiveBriefly(const ArchiveState& state);
// Whether the operator should look: the archive is away, or did not take
// every frame.
bool archiveNeedsAttention(const ArchiveState& state);

} // namespace vantorel::live

Q_DECLARE_METATYPE(vantorel::live::ArchiveState)
