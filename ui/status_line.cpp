// SPDX-License-Identifier: GPL-3.0-or-later
#include "status_line.h"

#include "window_style.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QToolTip>

#include <algorithm>

namespace vantorel::ui {

namespace {

// The least share of the line a subject keeps beside a long verdict, so that
// the start and end of a path still show.
constexpr int SubjectShareDivisor = 3;
// Pixels kept free at the end of the line for the subject and the verdict,
// measured apart, to fit together.
constexpr int JoinSlack = 2;

constexpr std::chrono::seconds DefaultHoldTime{5};

// Where the reason of a verdict starts: after its last ": ".
constexpr auto ReasonSeparator = u": ";
// Where the last part of a state of several starts.
constexpr auto PartSeparator = u"; ";
// A reason shows at least this many of its last characters after the rest of
// the verdict, or the verdict gives up its middle instead.
constexpr qsizetype ShortestEnd = 8;

// The text cut to room at its end (ElideRight) or its start (ElideLeft), at a
// word's edge where there is one: "172 frames" cut inside its number would
// read as "72 frames".
QString elideWords(const QFontMetrics& metrics, const QString& text, Qt::TextElideMode mode,
                   int room) {
    const QString ellipsis(QChar(0x2026));
    const QString elided = metrics.elidedText(text, mode, room);
    if (elided == text || !elided.contains(ellipsis)) {
        return elided;
    }
    const qsizetype kept = elided.size() - 1;
    if (mode == Qt::ElideLeft) {
        const QString end = text.right(kept);
        const qsizetype space = end.indexOf(u' ');
        const bool insideWord = text.at(text.size() - kept - 1) != u' ' && !end.startsWith(u' ');
        return insideWord && space >= 0 ? ellipsis + end.mid(space + 1) : elided;
    }
    const QString start = text.left(kept);
    const qsizetype space = start.lastIndexOf(u' ');
    const bool insideWord = text.at(kept) != u' ' && !start.endsWith(u' ');
    return insideWord && space > 0 ? start.left(space) + ellipsis : elided;
}

} // namespace

StatusLine::StatusLine(QWidget* parent)
    : QLabel(parent) {
    // A path may hold "<": it is text, never markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextColour(this, successColour());
    // A reception changes the line with every turn: drawn on a background of
    // its own (the window's colour), it repaints without the window below it.
    setAutoFillBackground(true);
    m_hold.setSingleShot(true);
    m_hold.setInterval(DefaultHoldTime);
    connect(&m_hold, &QTimer::timeout, this, [this] {
        if (m_waitingState) {
            display(*m_waitingState);
            m_waitingState.reset();
        }
    });
}

StatusLine::~StatusLine() = default;

QColor StatusLine::successColour() {
    return colourFromBgr(GreyText);
}

QColor StatusLine::failureColour() {
    return colourFromBgr(FailureText);
}

std::chrono::milliseconds StatusLine::holdTime() const {
    return m_hold.intervalAsDuration();
}

void StatusLine::setHoldTime(std::chrono::milliseconds time) {
    m_hold.setInterval(time);
}

void StatusLine::showResult(const QString& subject, const QString& verdict, Outcome outcome) {
    display({subject, verdict, outcome, subject + verdict});
    m_hold.start();
}

void StatusLine::showMessage(const QString& text, Outcome outcome) {
    showResult({}, text, outcome);
}

void StatusLine::showState(const QString& subject, const QString& verdict, Outcome outcome,
                           const QString& toolTip) {
    const Message state{subject, verdict, outcome, toolTip};
    if (m_hold.isActive()) {
        m_waitingState = state;
        return;
    }
    display(state);
}

void StatusLine::clear() {
    m_hold.stop();
    m_waitingState.reset();
    display({});
}

void StatusLine::display(const Message& message) {
    if (message.outcome != m_shown.outcome) {
        setTextColour(this,
                      message.outcome == Outcome::Failure ? failureColour() : successColour());
    }
    // A tooltip on screen was taken from the line as it stood; it shows the
    // line as it stands now instead.
    const bool toolTipShown = QToolTip::isVisible() && QToolTip::text() == toolTip();
    m_shown = message;
    setToolTip(m_shown.toolTip);
    if (toolTipShown) {
        QToolTip::showText(QCursor::pos(), m_shown.toolTip, this);
    }
    refit();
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
    // An indent of -1 is the label's own choice, which is none for plain text.
    // Pieces measured apart may come out a pixel wider together: a little
    // room is kept for that.
    const int room = contentsRect().width() - 2 * margin() - std::max(0, indent());
    // A reception refreshes the line with every turn, and only its frame
    // count changes: the path is measured and elided once for each width.
    const QString& verdict = m_shown.verdict;
    const int verdictWidth = metrics.horizontalAdvance(verdict);
    if (m_subject.text != m_shown.subject || m_subject.font != font()) {
        m_subject = {
            m_shown.subject, font(), metrics.horizontalAdvance(m_shown.subject), -1, {}, 0};
    }
    if (m_subject.width + verdictWidth <= room - JoinSlack) {
        QLabel::setText(fullText());
        return;
    }
    const int subjectRoom =
        std::max(room - verdictWidth, (room + SubjectShareDivisor - 1) / SubjectShareDivisor);
    if (subjectRoom != m_subject.room) {
        m_subject.room = subjectRoom;
        m_subject.elided = m_subject.text.isEmpty()
                               ? QString()
                               : metrics.elidedText(m_subject.text, Qt::ElideMiddle, subjectRoom);
        m_subject.elidedWidth = metrics.horizontalAdvance(m_subject.elided);
    }
    const int verdictRoom = room - JoinSlack - m_subject.elidedWidth;
    QLabel::setText(m_subject.elided + fitVerdict(verdict, verdictWidth, verdictRoom));
}

QString StatusLine::fitVerdict(const QString& verdict, int verdictWidth, int room) const {
    const QFontMetrics metrics = fontMetrics();
    if (verdictWidth <= room) {
        return verdict;
    }
    const QString ellipsis(QChar(0x2026));
    // A state of several parts ("…, 172 frames; SiDS: 3 sent, 2 waiting, 0
    // refused") keeps its last part whole and fits the rest before it, as
    // long as the first word of the rest still shows: counts cut in their
    // middle would read as other counts.
    if (const qsizetype lastPart = verdict.lastIndexOf(PartSeparator); lastPart > 0) {
        const QString rest = verdict.left(lastPart);
        const QString end = verdict.mid(lastPart);
        const int restRoom = room - metrics.horizontalAdvance(end);
        const qsizetype firstWord = rest.indexOf(u' ', rest.indexOf(u' ') + 1);
        const QString least = (firstWord > 0 ? rest.left(firstWord) : rest) + ellipsis;
        if (restRoom >= metrics.horizontalAdvance(least)) {
            return fitVerdict(rest, metrics.horizontalAdvance(rest), restRoom) + end;
        }
    }
    // "lost at 04:12:30 UTC, retrying in 4 s: …server running?)": what
    // happened and what happens next stay whole, and the reason keeps its end.
    const qsizetype reason = verdict.lastIndexOf(ReasonSeparator);
    if (reason >= 0) {
        const QString head = verdict.left(reason + 2);
        const int rest = room - metrics.horizontalAdvance(head);
        const QString tail = verdict.mid(reason + 2);
        if (rest >= metrics.horizontalAdvance(ellipsis + tail.right(ShortestEnd))) {
            return head + elideWords(metrics, tail, Qt::ElideLeft, rest);
        }
    }
    // Too narrow for that: the start of the verdict and, in a third of the
    // room, its end.
    // A reception refits the line with every turn: the longest end that fits
    // is found in a few measurements, not one per character.
    const int endRoom = room / 3;
    qsizetype fits = 1;
    qsizetype tooLong = verdict.size();
    if (metrics.horizontalAdvance(verdict.right(tooLong)) <= endRoom) {
        fits = tooLong;
    }
    while (tooLong - fits > 1) {
        const qsizetype middle = fits + (tooLong - fits) / 2;
        (metrics.horizontalAdvance(verdict.right(middle)) <= endRoom ? fits : tooLong) = middle;
    }
    QString end = verdict.right(fits);
    // The end starts at a word of its own; a piece of a word is no end.
    if (fits < verdict.size() && verdict.at(verdict.size() - fits - 1) != u' ') {
        const qsizetype space = end.indexOf(u' ');
        end = space >= 0 ? end.mid(space + 1) : QString();
    }
    return elideWords(metrics, verdict.left(verdict.size() - end.size()), Qt::ElideRight,
                      room - metrics.horizontalAdvance(end)) +
           end;
}

} // namespace vantorel::ui
