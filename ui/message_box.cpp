// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_box.h"

#include <QWidget>

namespace vantorel::ui {

namespace {
// The one live recorder, set by its constructor, cleared by its destructor and read by
// showMessageBox.
MessageBoxRecorder* activeRecorder = nullptr;
} // namespace

MessageBoxRecorder::MessageBoxRecorder() {
    // A second recorder would replace the first, and either one's destructor would then clear the
    // pointer for both.
    Q_ASSERT(activeRecorder == nullptr);
    activeRecorder = this;
}

MessageBoxRecorder::~MessageBoxRecorder() {
    activeRecorder = nullptr;
}

void showMessageBox(QWidget* parent, const QString& text, const QString& title,
                    QMessageBox::Icon icon) {
    if (activeRecorder != nullptr) {
        activeRecorder->record({text, title, icon});
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace vantorel::ui
