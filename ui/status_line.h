// SPDX-License-Identifier: GPL-3.0-or-later
// The status line along the window's lower edge: what a command did, as
// "<path> has been written" or "<path> could not be read: <reason>", and the
// running state of a live reception.
//
// The line is narrow and paths are long, so the end of the message must never
// be the part that is cut off: the path gives up its middle first, then the
// reason at the end of the verdict (the text after its last ": ") gives up its
// start, so that what happened, what happens next and the last words of why
// all show. A state of several parts ("…; SiDS: 3 sent, 2 waiting, 0
// refused") keeps its last part whole, and the verdict is cut between words,
// never inside one, so no number shows in part. The full text is always the
// tooltip, and a tooltip on screen follows the line.
// Failures are drawn in a colour of their own, so a glance tells them from
// the grey of a success.
//
// A command's result stays readable for a while (holdTime, 5 s) before a
// running state takes the line again; the latest state then shows at once.
#pragma once

#include <QLabel>
#include <QTimer>

#include <chrono>
#include <optional>

namespace vantorel::ui {

class StatusLine final : public QLabel {
    Q_OBJECT

public:
    enum class Outcome { Success, Failure };

    explicit StatusLine(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(StatusLine)
    ~StatusLine() override;

    // What a command did: subject followed by verdict, shown at once and kept
    // for holdTime() against states. When both do not fit, the subject (a
    // path, an address) is elided in its middle, down to a third of the line,
    // then the verdict's reason at its start.
    void showResult(const QString& subject, const QString& verdict, Outcome outcome);
    // A text without a subject, as a command's result.
    void showMessage(const QString& text, Outcome outcome = Outcome::Success);
    // A running state, with its tooltip: shown at once unless a command's
    // result is held, and then when the hold ends.
    void showState(const QString& subject, const QString& verdict, Outcome outcome,
                   const QString& toolTip);
    void clear();

    // The text as the command gave it; text() is what fits the line.
    QString fullText() const { return m_shown.subject + m_shown.verdict; }
    Outcome outcome() const { return m_shown.outcome; }

    std::chrono::milliseconds holdTime() const;
    void setHoldTime(std::chrono::milliseconds time);

    static QColor successColour();
    static QColor failureColour();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Message {
        QString subject;
        QString verdict;
        Outcome outcome = Outcome::Success;
        QString toolTip;
    };

    void display(const Message& message);
    void refit();
    QString fitVerdict(const QString& verdict, int verdictWidth, int room) const;

    // The subject as measured and elided for the line's width.
    struct Subject {
        QString text;
        QFont font;
        int width = 0;
        int room = -1;
        QString elided;
        int elidedWidth = 0;
    };

    Message m_shown;
    Subject m_subject;
    // The state that came while a result was held.
    std::optional<Message> m_waitingState;
    QTimer m_hold;
};

} // namespace vantorel::ui
