// What the command tests share: a KISS log with one known EPS and Radio
// record, and a main window that has read it, in a temporary directory.
#pragma once

#include "tools/kiss_log_builder.h"
#include "ui/main_window.h"

#include <QFile>
#include <QString>

#include <memory>

namespace testing {

// EPS record 1: BC1 voltage 4.123 V, current #1 120 mA, everything else 0;
// stamped "2015-07-13 12:34:56 UTC".
inline QByteArray knownLog() {
    vantorel::tools::EpsFields eps;
    eps.words[0] = 4123;
    eps.words[3] = 120;
    vantorel::tools::KissLogBuilder builder;
    builder.timestamp("2015-07-13 12:34:56 UTC;433.800 MHz").eps(eps).status(54321);
    return QByteArray::fromStdString(builder.bytes());
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A window whose program directory is programDirectory (no conf.ini there, so
// ImageDirectory is programDirectory + "/").
inline std::unique_ptr<vantorel::ui::Form1> newWindow(const QString& programDirectory) {
    auto window = std::make_unique<vantorel::ui::Form1>(programDirectory);
    window->show();
    return window;
}

} // namespace testing
