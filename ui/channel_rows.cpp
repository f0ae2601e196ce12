// SPDX-License-Identifier: GPL-3.0-or-later
#include "channel_rows.h"

#include "latin1.h"
#include "tab_page.h"
#include "twips.h"
#include "widget_helpers.h"
#include "window_style.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace vantorel::ui {

namespace {

// The x position in twips of each column of rows inside a frame, indexed by the column the
// catalogue gives a channel's place.
constexpr std::array<int, 4> ColumnX{0, 120, 3000, 5880};

// Where one group's frame goes on the page: the object names of the frame and of its time label,
// and the frame's top and height in twips.
struct FrameLayout {
    const char16_t* name;
    const char16_t* timeName;
    int top;
    int height;
};

// One frame per channel group, in group order.
constexpr std::array<FrameLayout, core::GroupCount> Frames{{
    {u"epsFrame", u"epsTimeLabel", 480, 2175},
    {u"radioFrame", u"radioTimeLabel", 2760, 1215},
    {u"stateFrame", u"stateTimeLabel", 4080, 735},
}};

// Room right of a group's time, inside the frame's border.
constexpr int GroupTimeRightMargin = 8;

} // namespace

// The frames are built first so that every row in the second loop can be parented to its group's
// frame; Frames is walked in ChannelGroup order, since f is cast to the group.
ChannelRows::ChannelRows(TabPage* telemetryPage, QWidget* clientArea)
    : QObject(clientArea) {
    std::array<QGroupBox*, core::GroupCount> frames{};
    for (std::size_t f = 0; f < Frames.size(); ++f) {
        const auto group = static_cast<core::ChannelGroup>(f);
        auto* frame =
            new QGroupBox(latin1(core::ChannelCatalogue::frameCaption(group)), telemetryPage);
        frame->setObjectName(QString::fromUtf16(Frames[f].name));
        setCaptionStyle(frame, colourFromBgr(FrameCaptionText));
        telemetryPage->placeTwips(frame, 120, Frames[f].top, 8655, Frames[f].height);
        frames[f] = frame;
        // On the frame's upper edge, as the chart's time span is.
        QLabel* time = newLabel(frame, QString::fromUtf16(Frames[f].timeName));
        time->setTextFormat(Qt::PlainText);
        // The label is moved onto the frame's top border line, so filling its background keeps the
        // border from running through the text.
        time->setAutoFillBackground(true);
        keepPlainText(time);
        setTextColour(time, colourFromBgr(GreyText));
        // Hidden until showGroupTime is given a non-empty text.
        time->hide();
        m_groupTimes[f] = time;
    }
    for (int channel = 0; channel < core::ChannelCount; ++channel) {
        const core::FramePlace place = core::ChannelCatalogue::place(channel);
        if (place.row == 0) {
            // Channel 31 belongs to no frame: its row lies on the window beyond
            // the right edge of the client area, where it is never seen.
            buildRow(channel, clientArea, 9840, 2280);
            continue;
        }
        const auto group = static_cast<std::size_t>(core::ChannelCatalogue::groupOf(channel));
        // A frame's rows are 240 twips apart, starting 360 twips below its top; row 3, for
        // example, lies at 360 + 240 * 2 = 840 twips.
        buildRow(channel, frames[group], ColumnX[static_cast<std::size_t>(place.column)],
                 360 + 240 * (place.row - 1));
    }
}

// Lays out one row: the option button at x, the value box 1440 twips to its right and the unit
// label 2280 twips to its right, all at the same top.
void ChannelRows::buildRow(int channel, QWidget* parent, int x, int top) {
    auto* option = new QRadioButton(latin1(core::ChannelCatalogue::caption(channel)), parent);
    option->setObjectName(numberedName(u"channelSelector", channel));
    placeTwips(option, x, top, 1335, 255);

    auto* box = new QLineEdit(parent);
    box->setObjectName(numberedName(u"channelValue", channel));
    placeTwips(box, x + 1440, top, 735, 285);

    auto* unit = new QLabel(latin1(core::ChannelCatalogue::unit(channel)), parent);
    unit->setObjectName(numberedName(u"channelUnit", channel));
    placeTwips(unit, x + 2280, top, 375, 255);

    for (QWidget* widget :
         {static_cast<QWidget*>(option), static_cast<QWidget*>(box), static_cast<QWidget*>(unit)}) {
        keepPlainText(widget);
    }
    // Every channel's row is stored here, so the accessors can index the arrays by channel number
    // without a check.
    m_selectors[index(channel)] = option;
    m_valueBoxes[index(channel)] = box;
    m_unitLabels[index(channel)] = unit;

    // toggled fires both when a button turns on and when it turns off; only turning on is
    // reported. A button switched on through switchOn has its signals blocked, so it emits
    // nothing.
    connect(option, &QRadioButton::toggled, this, [this, channel](bool on) {
        if (on) {
            emit channelChosen(channel);
        }
    });
}

// Buttons in other frames are not unchecked by the toolkit, so any checked button other than the
// channel's is cleared here, with its signals blocked.
void ChannelRows::highlight(int channel) {
    for (int i = 0; i < core::ChannelCount; ++i) {
        QLineEdit* box = valueBox(i);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, colourFromBgr(i == channel ? BoxHighlight : BoxWhite));
        box->setPalette(palette);
        if (i != channel && selector(i)->isChecked()) {
            const QSignalBlocker blocker(selector(i));
            // The toolkit refuses to switch off the checked button of an
            // exclusive group, so the group lets go of it for the moment.
            selector(i)->setAutoExclusive(false);
            selector(i)->setChecked(false);
            selector(i)->setAutoExclusive(true);
        }
    }
}

void ChannelRows::showValue(int channel, const QString& text, const QString& absence,
                            const core::LimitCrossing& crossing) {
    QLineEdit* box = valueBox(channel);
    box->setText(text);
    QString toolTip = absence;
    QColor colour = colourFromBgr(GreyText);
    // An empty absence means the value is current: the text takes the palette's normal colour,
    // unless a limit is crossed.
    if (absence.isEmpty()) {
        colour = QApplication::palette().color(QPalette::Text);
        if (crossing.crossed()) {
            toolTip = latin1(core::ChannelCatalogue::caption(channel)) + u' ' +
                      QString::fromStdString(core::crossingText(crossing));
            colour = colourFromBgr(crossing.level == core::LimitLevel::Red ? LimitRedText
                                                                           : LimitYellowText);
        }
    }
    // The text is always written; the tooltip and palette are left untouched when neither would
    // change.
    if (box->toolTip() == toolTip && box->palette().color(QPalette::Text) == colour) {
        return;
    }
    box->setToolTip(toolTip);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, colour);
    box->setPalette(palette);
}

void ChannelRows::showGroupTime(core::ChannelGroup group, const QString& text) {
    QLabel* time = groupTimeLabel(group);
    // Nothing to do when the text is the same and the label's visibility already matches it: shown
    // for a non-empty text, hidden for an empty one.
    if (text == time->text() && time->isVisibleTo(time->parentWidget()) == !text.isEmpty()) {
        return;
    }
    time->setText(text);
    time->adjustSize();
    // The label is sized to its text first, then aligned right at y 0: in a frame 577 pixels wide,
    // a label 120 pixels wide goes to x = 577 - 8 - 120 = 449.
    time->move(time->parentWidget()->width() - GroupTimeRightMargin - time->width(), 0);
    time->setVisible(!text.isEmpty());
}

void ChannelRows::switchOn(int channel) {
    // Blocking signals keeps channelChosen from firing. The button that the toolkit turns off in
    // the same frame emits toggled(false), which reports nothing.
    const QSignalBlocker blocker(selector(channel));
    selector(channel)->setChecked(true);
}

} // namespace vantorel::ui
