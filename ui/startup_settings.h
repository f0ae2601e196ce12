// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window looks for conf.ini and where its snapshots go by default.
//
// conf.ini is read from the program's own directory first, so a portable
// build configured beside the program keeps working, and then from the user's
// configuration folder (~/.config/vantorel/conf.ini), which an installed
// program's user can edit; a later line wins, as within one file. Without an
// IMAGE_PATH the snapshots go to the program's directory when it can be
// written, else to the user's pictures folder.
#pragma once

#include <QString>
#include <QStringList>

namespace vantorel::ui {

struct SettingsPlaces {
    QString programDirectory;
    // Empty: no user configuration is read.
    QString userConfigDirectory;
    QString picturesDirectory;

    // The program's directory (or the one given), the platform's application
    // configuration folder and pictures folder.
    static SettingsPlaces standard(const QString& programDirectory = {});
    // Only the program's directory: nothing of the user's is read.
    static SettingsPlaces programOnly(const QString& programDirectory);
};

struct StartupSettings {
    // Put in front of snapshot file names.
    QString imageDirectory;
    // The default image directory is the pictures folder, which may still
    // have to be made.
    bool imageDirectoryIsPictures = false;
    bool showSnapshotButton = true;
    // The conf.ini files that were read, in the order applied.
    QStringList confFiles;
};

StartupSettings loadStartupSettings(const SettingsPlaces& places);

} // namespace vantorel::ui
