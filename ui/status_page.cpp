// SPDX-License-Identifier: GPL-3.0-or-later
#include "status_page.h"

#include "tab_page.h"
#include "widget_helpers.h"
#include "window_style.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <array>
#include <utility>

namespace vantorel::ui {

namespace {

// Bound of the indicator loop and the size of IndicatorTexts; indices 0 to 14 go to the left
// column and 15 to 30 to the right one.
constexpr int StatusIndicatorCount = 31;

// Indexed by indicator number: entry i is both the text label's caption and the mark's tooltip,
// and the object names of both widgets carry the same i.
constexpr std::array<const char16_t*, StatusIndicatorCount> IndicatorTexts{
    u"Override Beacon is active",
    u"CubeSense is powered",
    u"CubeAim 3v3 is powered",
    u"CubeAim 5v is powered",
    u"Antenna module is powered",
    u"HDRM module is powered",
    u"Battery voltage is below critical. ADCS if off",
    u"On-ground testing mode is active",
    u"Antennas are currently deployed",
    u"Solar panels are currently deployed",
    u"SRAM1 is enabled",
    u"SRAM2 is enabled",
    u"Sail is deployed",
    u"Ground contact received",
    u"CRC mismatch occurred when reading start-up state from flash memory",
    u"CRC mismatch reading configuration from flash memory",
    u"CRC mismatch occurred when reading orbit parameters",
    u"The ADCS control iteration took longer than 1s to execute",
    u"SRAM Latch-up Error occurred and could not be recovered",
    u"SRAM Latch-up Occurred but recovered after power cycle",
    u"SD Card Error",
    u"Communications Error with TRXUV",
    u"Communications error with EPS",
    u"Communications Error with Antenna module",
    u"Communications Error with HDRM",
    u"Battery voltage dropped below critical theshold",
    u"EPS counter for CubeSense latch-ups increased",
    u"EPS counter for CubeAim 3v3 latch-ups increased",
    u"EPS counter for CubeAim 5V latch-ups increased",
    u"EPS counter for Antenna module latch-ups increased",
    u"EPS counter for HDRM latch-ups increased",
};

// Width and height of text label i in twips.
std::pair<int, int> textSize(int i) {
    // Indicator 14 is the only text label that wraps (see setWordWrap below), so it alone gets a
    // taller box than the usual 255 twips.
    if (i == 14) {
        return {2895, 495};
    }
    // Indicators 16 to 19 sit in the right column and get a wider box than the default.
    if (i >= 16 && i <= 19) {
        return {4215, 255};
    }
    if (i == 29 || i == 30) {
        return {3855, 255};
    }
    return {3615, 255};
}

} // namespace

void buildStatusPage(TabPage* page) {
    // Each column has its own row counter, so tops restart at 600 in the right column: i = 3 gives
    // top 600 + 240 * 3 = 1320, and i = 15 gives top 600 again.
    for (int i = 0; i < StatusIndicatorCount; ++i) {
        const bool first = i < 15;
        const int top = 600 + 240 * (first ? i : i - 15);

        auto* mark = new QFrame(page);
        mark->setObjectName(numberedName(u"indicatorMark", i));
        mark->setFrameStyle(QFrame::Box | QFrame::Plain);
        mark->setLineWidth(1);
        // The mark sits 360 twips left of its text in both columns (240 to 600, and 4080 to 4440),
        // and is shorter than the text's line.
        page->placeTwips(mark, first ? 240 : 4080, top, 255, 135);
        mark->setToolTip(QString::fromUtf16(IndicatorTexts[static_cast<std::size_t>(i)]));

        auto* text =
            new QLabel(QString::fromUtf16(IndicatorTexts[static_cast<std::size_t>(i)]), page);
        text->setObjectName(numberedName(u"indicatorText", i));
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Only indicator 14 wraps, matching the taller box that textSize gives it.
        text->setWordWrap(i == 14);
        // Some texts are longer than their labels are wide: the full text is
        // always a hover away.
        text->setToolTip(text->text());
        const auto [width, height] = textSize(i);
        page->placeTwips(text, first ? 600 : 4440, top, width, height);
    }

    auto* saveButton = new QPushButton(QStringLiteral("save"), page);
    saveButton->setObjectName(QStringLiteral("statusSaveButton"));
    // Below the page's lower edge, however large the window.
    page->placeTwips(saveButton, 120, 6360, 735, 375, {.top = Room::Share::All});

    auto* spareLabel = new QLabel(page);
    spareLabel->setObjectName(QStringLiteral("statusSpareLabel"));
    setTextColour(spareLabel, colourFromBgr(GreyText));
    page->placeTwips(spareLabel, 8160, 6480, 615, 255, {.top = Room::Share::All});
}

} // namespace vantorel::ui
