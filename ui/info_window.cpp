// SPDX-License-Identifier: GPL-3.0-or-later
#include "info_window.h"

#include "application_art.h"
#include "twips.h"
#include "widget_helpers.h"
#include "window_style.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>

namespace vantorel::ui {

using namespace Qt::StringLiterals;

namespace {

// Holds the one open window. The window deletes itself on close, which makes the QPointer null, so
// showInfo then builds a new one.
QPointer<InfoWindow> openWindow;

// Sizes in twips, turned into pixels by twips() for the fixed size; placeTwips places the children
// in the same unit.
constexpr int ClientWidth = 7935;
constexpr int ClientHeight = 4215;
constexpr int TitlePixels = 18;      // 13.5 points at 96 dots per inch
constexpr int DisclaimerPixels = 11; // 8.25 points

// Without autoFillBackground, the white window colour would not be painted behind the widget.
void makeWhite(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QLabel* newWhiteLabel(QWidget* parent, const QString& name) {
    QLabel* label = newLabel(parent, name);
    makeWhite(label);
    return label;
}

} // namespace

// CustomizeWindowHint drops the default title bar buttons, so only the system menu and the close
// button named here show.
InfoWindow::InfoWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(u"infoWindow"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Info"_s);
    setWindowIcon(applicationIcon());
    setFont(windowFont());
    makeWhite(this);
    // A fixed size keeps the window from being resized, so the children placed in twips keep their
    // layout.
    setFixedSize(twips(ClientWidth), twips(ClientHeight));

    // The window has no buttons: Esc closes it as its title bar's button does.
    auto* closeAction = new QAction(this);
    closeAction->setObjectName(u"closeInfoAction"_s);
    closeAction->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    addAction(closeAction);

    m_titleLabel = newWhiteLabel(this, u"titleLabel"_s);
    QFont title = windowFont();
    title.setPixelSize(TitlePixels);
    m_titleLabel->setFont(title);
    m_titleLabel->setText(u"Vantorel  Telemetry Decoder"_s);
    placeTwips(m_titleLabel, 120, 120, 4095, 375);

    auto* frame = new QGroupBox(this);
    frame->setObjectName(u"versionFrame"_s);
    makeWhite(frame);
    // The version label's coordinates below are relative to this frame.
    placeTwips(frame, 120, 1440, 3375, 615);
    m_versionLabel = newWhiteLabel(frame, u"versionLabel"_s);
    m_versionLabel->setAlignment(Qt::AlignCenter);
    placeTwips(m_versionLabel, 120, 240, 3135, 255);

    m_disclaimerLabel = newWhiteLabel(this, u"disclaimerLabel"_s);
    QFont disclaimer = m_disclaimerLabel->font();
    // The families are tried in this order, and the sans-serif style hint chooses a font when
    // neither is installed.
    disclaimer.setFamilies({u"Arial"_s, u"Liberation Sans"_s});
    disclaimer.setStyleHint(QFont::SansSerif);
    disclaimer.setPixelSize(DisclaimerPixels);
    m_disclaimerLabel->setFont(disclaimer);
    setTextColour(m_disclaimerLabel, colourFromBgr(GreyText));
    m_disclaimerLabel->setWordWrap(true);
    m_disclaimerLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    placeTwips(m_disclaimerLabel, 120, 2880, 7815, 1215);

    // The picture is scaled to fill its label's rectangle at the window's upper right.
    m_spacecraftPicture = newWhiteLabel(this, u"spacecraftPicture"_s);
    m_spacecraftPicture->setPixmap(spacecraftPicture());
    m_spacecraftPicture->setScaledContents(true);
    placeTwips(m_spacecraftPicture, 4320, 0, 3555, 2745);

    // The texts are set once every label exists, and the window is centred after its fixed size is
    // set.
    showTexts();
    centreOnScreen(this);
}

InfoWindow::~InfoWindow() = default;

// Null when no Info window is open.
InfoWindow* InfoWindow::instance() {
    return openWindow.data();
}

QString InfoWindow::versionText() {
    return u"Version "_s + u"0.4"_s + u"    ("_s + u"13 July 2015"_s + u")"_s;
}

QString InfoWindow::disclaimerText() {
    return u"THIS PROGRAM IS PROVIDED AS IS, WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED. "
           u"IT DECODES RECORDED TELEMETRY FOR INFORMATION AND STUDY ONLY AND IS NOT MEANT FOR "
           u"COMMANDING A SPACECRAFT OR FOR DECISIONS ON WHICH SAFETY DEPENDS. VALUES MAY BE "
           u"INCOMPLETE OR WRONG WHERE THE RECEIVED SIGNAL WAS WEAK OR DAMAGED. THE AUTHORS ACCEPT "
           u"NO LIABILITY FOR ANY LOSS OR DAMAGE ARISING FROM ITS USE."_s;
}

void InfoWindow::showTexts() {
    m_versionLabel->setText(versionText());
    m_disclaimerLabel->setText(disclaimerText());
}

// A window already open is reused rather than a second one made; raise and activateWindow bring it
// to the front when it lies behind others.
void showInfo() {
    if (openWindow.isNull()) {
        openWindow = new InfoWindow;
    }
    openWindow->show();
    openWindow->raise();
    openWindow->activateWindow();
}

} // namespace vantorel::ui
