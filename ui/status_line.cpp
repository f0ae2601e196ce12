// SPDX-License-Identifier: GPL-3.0-or-later
#include "status_line.h"

#include "window_style.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

namespace vantorel::ui {

namespace {

// The least share of the line a subject keeps beside a long verdict, so that
// the start and end of a path still show.
constexpr int SubjectShareDivisor = 3;

} // namespace

StatusLine::StatusLine(QWidget* parent)
    : QLabel(parent) {
    // A path may hold "<": it is text, never markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextColour(this, successColour());
}

StatusLine::~StatusLine() = default;

QColor StatusLine::successColour() {
    return colourFromBgr(GreyText);
}

QColor StatusLine::failureColour() {
    return colourFromBgr(FailureText);
}

void StatusLine::showResult(const QString& subject, const QString& verdict, Outcome outcome) {
    m_subject = subject;
    m_verdict = verdict;
    if (outcome != m_outcome) {
        m_outcome = outcome;
        setTextColour(this, outcome == Outcome::Failure ? failureColour() : successColour());
    }
    setToolTip(fullText());
    refit();
}

void StatusLine::showMessage(const QString& text, Outcome outcome) {
    showResult({}, text, outcome);
}

void StatusLine::clear() {
    showResult({}, {}, Outcome::Success);
}

void StatusLine::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refit();
}

void StatusLine::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        refit();
    }
}

void StatusLine::refit() {
    const QFontMetrics metrics = fontMetrics();
    const int room = contentsRect().width() - 2 * margin() - indent();
    const QString full = fullText();
    if (metrics.horizontalAdvance(full) <= room) {
        QLabel::setText(full);
        return;
    }
    const int verdictWidth = metrics.horizontalAdvance(m_verdict);
    const int subjectRoom = std::max(room - verdictWidth, room / SubjectShareDivisor);
    const QString subject = m_subject.isEmpty()
                                ? QString()
                                : metrics.elidedText(m_subject, Qt::ElideMiddle, subjectRoom);
    const int verdictRoom = room - metrics.horizontalAdvance(subject);
    QLabel::setText(subject + metrics.elidedText(m_verdict, Qt::ElideRight, verdictRoom));
}

} // namespace vantorel::ui
