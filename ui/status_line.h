// SPDX-License-Identifier: GPL-3.0-or-later
// The status line along the window's lower edge: what a command did, as
// "<path> has been written" or "<path> could not be read: <reason>".
//
// The line is narrow and paths are long, so the verdict after the path must
// never be the part that is cut off: the path gives up its middle first, and
// the full text is always the tooltip. Failures are drawn in a colour of
// their own, so a glance tells them from the grey of a success.
#pragma once

#include <QLabel>

namespace vantorel::ui {

class StatusLine final : public QLabel {
    Q_OBJECT

public:
    enum class Outcome { Success, Failure };

    explicit StatusLine(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(StatusLine)
    ~StatusLine() override;

    // Shows subject followed by verdict. When both do not fit, the subject (a
    // path, an address) is elided in its middle; only when the verdict alone
    // takes most of the line is the verdict elided at its end as well.
    void showResult(const QString& subject, const QString& verdict, Outcome outcome);
    // A text without a subject, elided at its end when it does not fit.
    void showMessage(const QString& text, Outcome outcome = Outcome::Success);
    void clear();

    // The text as the command gave it; text() is what fits the line.
    QString fullText() const { return m_subject + m_verdict; }
    Outcome outcome() const { return m_outcome; }

    static QColor successColour();
    static QColor failureColour();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refit();

    QString m_subject;
    QString m_verdict;
    Outcome m_outcome = Outcome::Success;
};

} // namespace vantorel::ui
