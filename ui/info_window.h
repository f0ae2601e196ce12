// SPDX-License-Identifier: GPL-3.0-or-later
// The Info window: the program's title, version and release date, a warranty
// disclaimer and a picture of the spacecraft.
//
// Not modal and without an owner, so the main window stays usable and an open
// Info window outlives it. There is never more than one: showInfo brings an
// open one to the front. Closing it destroys it; the next showInfo builds it
// anew. White, fixed size (7935 x 4215 twips of client area), close button only;
// Esc closes it too.
#pragma once

#include <QWidget>

class QLabel;

namespace vantorel::ui {

class InfoWindow final : public QWidget {
    Q_OBJECT

public:
    InfoWindow();
    Q_DISABLE_COPY_MOVE(InfoWindow)
    ~InfoWindow() override;

    // The open Info window, or null.
    static InfoWindow* instance();

    static QString versionText();
    static QString disclaimerText();

private:
    void showTexts();

    QLabel* m_titleLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QLabel* m_disclaimerLabel = nullptr;
    QLabel* m_spacecraftPicture = nullptr;
};

// The command of the menu bar item "Info": creates the window if it does not
// exist, shows it and brings it to the front; returns at once.
void showInfo();

} // namespace vantorel::ui
