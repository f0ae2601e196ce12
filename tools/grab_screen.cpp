// SPDX-License-Identifier: GPL-3.0-or-later
// grab-screen: a picture of the display's screen, or of a part of it.
//
//   grab-screen FILE.png [X Y WIDTH HEIGHT]
//
// Run on the display of a running program (an X server such as Xvfb), it
// saves what the screen shows as a PNG file: the README's screenshots are
// taken this way from the window program itself (scripts/screenshots).
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() != 2 && arguments.size() != 6) {
        std::fprintf(stderr, "usage: grab-screen FILE.png [X Y WIDTH HEIGHT]\n");
        return 2;
    }
    int area[4] = {0, 0, -1, -1};
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        bool ok = false;
        area[i - 2] = arguments[i].toInt(&ok);
        if (!ok) {
            std::fprintf(stderr, "grab-screen: %s is no number\n", qPrintable(arguments[i]));
            return 2;
        }
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        std::fprintf(stderr, "grab-screen: no screen\n");
        return 1;
    }
    const QPixmap picture = screen->grabWindow(0, area[0], area[1], area[2], area[3]);
    if (picture.isNull() || !picture.save(arguments[1], "PNG")) {
        std::fprintf(stderr, "grab-screen: cannot write %s\n", qPrintable(arguments[1]));
        return 1;
    }
    return 0;
}
