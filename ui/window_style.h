// SPDX-License-Identifier: GPL-3.0-or-later
// Fonts, colours and pen widths of the main window.
//
// Sizes in the layout are pixels at 96 dots per inch, so the window's 8.25-point
// font is set as 11 pixels: the texts keep their size against the widgets
// whatever the screen's resolution. Colours in the layout are written as
// 0xBBGGRR (blue, green, red bytes).
#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace vantorel::ui {

inline QColor colourFromBgr(unsigned bgr) {
    return QColor::fromRgb(static_cast<int>(bgr & 0xFFU), static_cast<int>((bgr >> 8) & 0xFFU),
                           static_cast<int>((bgr >> 16) & 0xFFU));
}

inline constexpr unsigned WindowBackground = 0xF0F0F0;
inline constexpr unsigned GreyText = 0x808080;
// Failures in the status line: a dark red that reads well on the window's grey.
inline constexpr unsigned FailureText = 0x1A1AB0;
inline constexpr unsigned FrameCaptionText = 0x404040;
inline constexpr unsigned BoxWhite = 0xFFFFFF;
inline constexpr unsigned BoxHighlight = 0xC0FFFF;
// Values outside the operator's limits: text dark enough to read on white and
// on the highlight's pale yellow, and not to be taken for it.
inline constexpr unsigned LimitYellowText = 0x0080B0;
inline constexpr unsigned LimitRedText = 0x0000D0;

// The history chart: bar fill and outline, and the line of line mode.
inline constexpr unsigned ChartBarFill = 0xBB7E4A;
inline constexpr unsigned ChartBarOutline = 0x7B4E2A;
inline constexpr unsigned ChartLine = 0xBF5F1F;
// The marker of the record the scroll bar is on: orange against the blue.
inline constexpr unsigned ChartMarker = 0x0080F0;
// Pen widths of the chart's series in twips, bar mode and line mode.
inline constexpr int ChartBarPenTwips = 1;
inline constexpr int ChartLinePenTwips = 30;

// The window's font: 8.25 points, sans serif.
QFont windowFont();
// 8.25 points "Courier New", or the system's fixed-pitch font.
QFont fixedPitchFont();

// The text colour of a label, check box or frame caption.
void setTextColour(QWidget* widget, QColor colour);
// A frame whose caption is bold and coloured; its children keep the window's
// plain font and text colour, which they would otherwise inherit from it.
void setCaptionStyle(QWidget* frame, QColor colour);
void keepPlainText(QWidget* child);
void setBold(QWidget* widget);

} // namespace vantorel::ui
