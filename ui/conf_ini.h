// SPDX-License-Identifier: GPL-3.0-or-later
// conf.ini: the optional settings file beside the program.
//
// A plain text file of lines. Empty lines and lines whose very first character
// is "#" are skipped (a blank before "#" makes it a key line). Every other line
// is split at its first "=" into key and value, both with surrounding blanks
// removed; lines without "=" and unknown keys are skipped; a later line wins.
//
//   IMAGE_PATH = <prefix>   the text put in front of snapshot file names, kept
//                           in the case it was written in (a path on a
//                           case-sensitive file system)
//   SCREENSHOT = YES        shows the snapshot button; any other value hides it
//
// Keys and the SCREENSHOT value are matched with letter case ignored.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace vantorel::ui {

struct ConfSettings {
    // Unset when no line gave the key.
    std::optional<QString> imageDirectory;
    std::optional<bool> showSnapshotButton;

    friend bool operator==(const ConfSettings&, const ConfSettings&) = default;
};

// Settings from the text of a conf.ini file; LF and CR LF line ends.
ConfSettings parseConfIni(QStringView text);

// Settings from the file at path: no settings when it is missing or unreadable.
// The file is read as UTF-8.
ConfSettings readConfIni(const QString& path);

} // namespace vantorel::ui
