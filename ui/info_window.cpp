#include "ui/info_window.h"

#include "ui/application_art.h"
#include "ui/twips.h"
#include "ui/window_style.h"

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QScreen>

namespace vantorel::ui {

using namespace Qt::StringLiterals;

namespace {

QPointer<InfoWindow> openWindow;

constexpr int ClientWidth = 7935;
constexpr int ClientHeight = 4215;
constexpr int TitlePixels = 18;      // 13.5 points at 96 dots per inch
constexpr int DisclaimerPixels = 11; // 8.25 points

void makeWhite(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QLabel* newLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    makeWhite(label);
    return label;
}

} // namespace

InfoWindow::InfoWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(u"Info"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Info"_s);
    setWindowIcon(ApplicationIcon());
    setFont(windowFont());
    makeWhite(this);
    setFixedSize(twips(ClientWidth), twips(ClientHeight));

    Label1 = newLabel(this, u"Label1"_s);
    QFont title = windowFont();
    title.setPixelSize(TitlePixels);
    Label1->setFont(title);
    Label1->setText(u"Vantorel  Telemetry Decoder"_s);
    placeTwips(Label1, 120, 120, 4095, 375);

    auto* frame = new QGroupBox(this);
    frame->setObjectName(u"Frame1"_s);
    makeWhite(frame);
    placeTwips(frame, 120, 1440, 3375, 615);
    Label2 = newLabel(frame, u"Label2"_s);
    Label2->setAlignment(Qt::AlignCenter);
    placeTwips(Label2, 120, 240, 3135, 255);

    Label11 = newLabel(this, u"Label11"_s);
    QFont disclaimer = Label11->font();
    disclaimer.setFamilies({u"Arial"_s, u"Liberation Sans"_s});
    disclaimer.setStyleHint(QFont::SansSerif);
    disclaimer.setPixelSize(DisclaimerPixels);
    Label11->setFont(disclaimer);
    setTextColour(Label11, colourFromBgr(GreyText));
    Label11->setWordWrap(true);
    Label11->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    placeTwips(Label11, 120, 2880, 7815, 1215);

    Image1 = newLabel(this, u"Image1"_s);
    Image1->setPixmap(SpacecraftPicture());
    Image1->setScaledContents(true);
    placeTwips(Image1, 4320, 0, 3555, 2745);

    InitInfoWindow();

    if (const QScreen* screen = this->screen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

InfoWindow::~InfoWindow() = default;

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

void InfoWindow::InitInfoWindow() {
    Label2->setText(versionText());
    Label11->setText(disclaimerText());
}

void ShowInfo() {
    if (openWindow.isNull()) {
        openWindow = new InfoWindow;
    }
    openWindow->show();
    openWindow->raise();
    openWindow->activateWindow();
}

} // namespace vantorel::ui
