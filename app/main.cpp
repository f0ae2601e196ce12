// SPDX-License-Identifier: GPL-3.0-or-later
// The window program: the main window, and the KISS logs named on the command
// line read as one selection once the event loop runs.

#include "export/temporary_files.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

int main(int argc, char* argv[]) {
    // Ended by a signal while it writes a CSV, TLM or snapshot file, the
    // program leaves no temporary file beside it.
    vantorel::exports::TemporaryFiles::removeOnSignals();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantorel"));

    vantorel::ui::MainWindow window;
    window.show();

    QStringList paths;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        paths.append(QFileInfo(arguments[i]).absoluteFilePath());
    }
    if (!paths.isEmpty()) {
        // Inside the event loop, so that Exit during this reading ends the program.
        QTimer::singleShot(0, &window, [&window, paths] { window.openFiles(paths); });
    }
    return QApplication::exec();
}
