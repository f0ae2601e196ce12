// SPDX-License-Identifier: GPL-3.0-or-later
// What the window and command tests share: KISS logs written into a temporary
// directory, a window that reads them, and a file dialog that answers without
// a user.
#pragma once

#include "tests/support/files.h"
#include "tools/kiss_log_builder.h"
#include "ui/canvas.h"
#include "ui/file_selection.h"
#include "ui/hex_dump_model.h"
#include "ui/history_chart.h"
#include "ui/main_window.h"
#include "ui/reading_view.h"
#include "ui/record_display.h"
#include "ui/session.h"
#include "ui/status_line.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>

namespace vantorel::testsupport {

// "2015-07-13 12:MM:SS UTC" for record number n (0..3599): the chart label of
// such a record is "12:MM:SS".
inline std::string timestampOf(int n) {
    char text[32];
    std::snprintf(text, sizeof text, "2015-07-13 12:%02d:%02d UTC", (n / 60) % 60, n % 60);
    return text;
}

// A log of EPS, Radio and Status packets, each after its own timestamp frame;
// EPS packet n carries word 0 = 1000 + n (the BC1 voltage) and Radio packet n
// word 1 = 200 + n (the RSSI).
inline std::string packetLog(int eps, int radio, int status, int firstStamp = 0) {
    vantorel::tools::KissLogBuilder log;
    int stamp = firstStamp;
    for (int n = 1; n <= eps; ++n) {
        vantorel::tools::EpsFields fields;
        fields.words[0] = static_cast<std::uint16_t>(1000 + n);
        fields.words[6] = static_cast<std::uint16_t>(3000 + 7 * n);
        log.timestamp(timestampOf(stamp++) + ";437.5 MHz").eps(fields);
    }
    for (int n = 1; n <= radio; ++n) {
        vantorel::tools::RadioFields fields;
        fields.words[1] = static_cast<std::uint16_t>(200 + n);
        log.timestamp(timestampOf(stamp++) + ";437.5 MHz").radio(fields);
    }
    for (int n = 1; n <= status; ++n) {
        log.timestamp(timestampOf(stamp++) + ";437.5 MHz").status(static_cast<std::uint16_t>(n));
    }
    return log.bytes();
}

// EPS record 1: BC1 voltage 4.123 V, current #1 120 mA, everything else 0;
// stamped "2015-07-13 12:34:56 UTC"; and one Status record, uptime 54321.
inline QByteArray knownLog() {
    vantorel::tools::EpsFields eps;
    eps.words[0] = 4123;
    eps.words[3] = 120;
    vantorel::tools::KissLogBuilder builder;
    builder.timestamp("2015-07-13 12:34:56 UTC;433.800 MHz").eps(eps).status(54321);
    return QByteArray::fromStdString(builder.bytes());
}

// A window with its program directory in dir (conf.ini is looked for there, and
// without one ImageDirectory is dir + "/").
inline std::unique_ptr<vantorel::ui::MainWindow> newWindow(const QString& dir) {
    auto window = std::make_unique<vantorel::ui::MainWindow>(dir);
    window->show();
    return window;
}

// Stands in for the file-open dialog: each showing takes the next answer
// (a list of paths, or nothing for Cancel) and counts itself.
class ScriptedDialog final {
public:
    explicit ScriptedDialog(vantorel::ui::MainWindow& window) {
        window.fileSelection().setDialog([this](QWidget*) {
            ++m_shown;
            std::optional<QStringList> answer = m_next;
            return answer;
        });
    }
    void answer(std::optional<QStringList> paths) { m_next = std::move(paths); }
    int shown() const { return m_shown; }

private:
    std::optional<QStringList> m_next;
    int m_shown = 0;
};

template <typename T>
T* find(const QWidget& window, const QString& name) {
    return window.findChild<T*>(name);
}

} // namespace vantorel::testsupport
