// SPDX-License-Identifier: GPL-3.0-or-later
#include "application_art.h"

#include <array>

// The resources live in a static library, whose initialiser the linker would
// drop unless something refers to it; Q_INIT_RESOURCE may only be used outside
// a namespace.
static void initArtResources() {
    Q_INIT_RESOURCE(vantorel_art);
}

namespace vantorel::ui {

using namespace Qt::StringLiterals;

namespace {

void ensureResources() {
    static const bool initialised = [] {
        initArtResources();
        return true;
    }();
    Q_UNUSED(initialised);
}

} // namespace

QIcon applicationIcon() {
    ensureResources();
    QIcon icon;
    for (const int size : std::array{16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(u":/vantorel/icons/%1.png"_s.arg(size), QSize(size, size));
    }
    return icon;
}

QPixmap spacecraftPicture() {
    ensureResources();
    return QPixmap(u":/vantorel/spacecraft.jpg"_s);
}

} // namespace vantorel::ui
