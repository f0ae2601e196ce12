// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_style.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

namespace vantorel::ui {

namespace {
constexpr int FontPixels = 11;
}

// Families are tried in the listed order, and the sans-serif hint applies when none is installed.
// A pixel size rather than a point size keeps the text at its layout size on any screen
// resolution.
QFont windowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans Condensed")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(FontPixels);
    return font;
}

// "Courier New" comes first, then the system fixed font's own family as the fallback.
QFont fixedPitchFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFamilies({QStringLiteral("Courier New"), font.family()});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(FontPixels);
    return font;
}

// Both roles are set because labels and captions draw with WindowText, while editable boxes draw
// with Text.
void setTextColour(QWidget* widget, QColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

void setBold(QWidget* widget) {
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

void setCaptionStyle(QWidget* frame, QColor colour) {
    setBold(frame);
    setTextColour(frame, colour);
}

// Undoes what a captioned frame passes down: bold is turned off, and both text roles are taken
// back from the application palette.
void keepPlainText(QWidget* child) {
    QFont font = child->font();
    font.setBold(false);
    child->setFont(font);
    const QPalette application = QApplication::palette();
    QPalette palette = child->palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text}) {
        palette.setColor(role, application.color(role));
    }
    child->setPalette(palette);
}

} // namespace vantorel::ui
