// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes of the window program, with a seam for tests.
//
// Every command that tells the user something in a box goes through
// showMessageBox. While a MessageBoxRecorder exists, the box is not shown:
// the call is recorded and returns at once, so a test never blocks on a modal
// dialog and can check what the user would have seen.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

class QWidget;

namespace vantorel::ui {

struct MessageBoxCall {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// A modal box with the text, the title (empty: the platform's default), the
// icon and one OK button; returns when the user has closed it.
void showMessageBox(QWidget* parent, const QString& text, const QString& title = {},
                    QMessageBox::Icon icon = QMessageBox::NoIcon);

// Records every showMessageBox call for as long as it lives. One at a time.
class MessageBoxRecorder final {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    Q_DISABLE_COPY_MOVE(MessageBoxRecorder)

    const QList<MessageBoxCall>& calls() const { return m_calls; }
    void record(MessageBoxCall call) { m_calls.append(std::move(call)); }

private:
    QList<MessageBoxCall> m_calls;
};

} // namespace vantorel::ui
