// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup_settings.h"

#include "conf_ini.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vantorel::ui {

// An empty argument means the running program's directory. Without a pictures location the home
// directory is used.
SettingsPlaces SettingsPlaces::standard(const QString& programDirectory) {
    SettingsPlaces places;
    places.programDirectory =
        programDirectory.isEmpty() ? QCoreApplication::applicationDirPath() : programDirectory;
    places.userConfigDirectory =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    places.picturesDirectory = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (places.picturesDirectory.isEmpty()) {
        places.picturesDirectory = QDir::homePath();
    }
    return places;
}

// Clearing the user folder makes loadStartupSettings read only the conf.ini beside the program.
SettingsPlaces SettingsPlaces::programOnly(const QString& programDirectory) {
    SettingsPlaces places = standard(programDirectory);
    places.userConfigDirectory.clear();
    return places;
}

// Reads the program's conf.ini, then the user's. A later file overrides only the keys it sets, and
// confFiles lists each file that exists, in order.
StartupSettings loadStartupSettings(const SettingsPlaces& places) {
    StartupSettings settings;
    std::optional<QString> imagePath;
    QStringList candidates{places.programDirectory + u"/conf.ini"};
    if (!places.userConfigDirectory.isEmpty()) {
        candidates.append(places.userConfigDirectory + u"/conf.ini");
    }
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path)) {
            continue;
        }
        const ConfSettings conf = readConfIni(path);
        settings.confFiles.append(path);
        if (conf.imageDirectory) {
            // IMAGE_PATH is taken as written. The defaults below get a trailing "/" because
            // snapshot names are put straight after the directory.
            imagePath = conf.imageDirectory;
        }
        if (conf.showSnapshotButton) {
            settings.showSnapshotButton = *conf.showSnapshotButton;
        }
    }
    if (imagePath) {
        settings.imageDirectory = *imagePath;
    } else if (QFileInfo(places.programDirectory).isWritable()) {
        settings.imageDirectory = places.programDirectory + u'/';
    } else {
        // Flagged so that saveSnapshot creates the pictures folder before writing into it.
        settings.imageDirectory = places.picturesDirectory + u'/';
        settings.imageDirectoryIsPictures = true;
    }
    return settings;
}

} // namespace vantorel::ui
