// SPDX-License-Identifier: GPL-3.0-or-later
// The Info window: one at a time, in front, not modal, rebuilt after closing.
#include "tests/support/window_fixture.h"
#include "ui/info_window.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport = vantorel::testsupport;

using namespace Qt::StringLiterals;
using vantorel::ui::InfoWindow;

namespace {

// Collects every top-level InfoWindow the application has. The tests use it to count how many
// exist.
QList<InfoWindow*> infoWindows() {
    QList<InfoWindow*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* info = qobject_cast<InfoWindow*>(widget)) {
            found.append(info);
        }
    }
    return found;
}

QString labelText(const QWidget& window, const QString& name) {
    const auto* label = window.findChild<QLabel*>(name);
    // A missing label gives an empty string, so a comparison fails instead of dereferencing null.
    return label != nullptr ? label->text() : QString();
}

void chooseInfo(vantorel::ui::MainWindow& window) {
    auto* action = window.findChild<QAction*>(u"infoAction"_s);
    QVERIFY(action != nullptr);
    action->trigger();
}

void closeAndDestroy(InfoWindow* info) {
    info->close();
    // Delivers pending deleteLater() calls at once instead of waiting for the event loop. This
    // lets a test check straight after closing that the window has been destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestInfoWindow final : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void looksAsDesigned();
    void secondChoiceShowsSameWindowInFront();
    void reopenedAfterClosingWithSameTexts();
    void mainWindowStaysUsable();
    void escapeCloses();
};

void TestInfoWindow::cleanup() {
    // Closes and destroys every Info window left by a test, so each test starts with none.
    for (InfoWindow* info : infoWindows()) {
        closeAndDestroy(info);
    }
}

void TestInfoWindow::looksAsDesigned() {
    vantorel::ui::showInfo();
    InfoWindow* info = InfoWindow::instance();
    QVERIFY(info != nullptr);
    QVERIFY(info->isVisible());
    QCOMPARE(info->parentWidget(), nullptr);
    QVERIFY(!info->isModal());
    QCOMPARE(info->windowTitle(), u"Info"_s);
    QCOMPARE(info->size(), QSize(529, 281));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(info->minimumSize(), info->maximumSize());
    const Qt::WindowFlags flags = info->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!info->windowIcon().isNull());
    QCOMPARE(info->palette().color(QPalette::Window), QColor(Qt::white));

    QCOMPARE(labelText(*info, u"titleLabel"_s), u"Vantorel  Telemetry Decoder"_s);
    QCOMPARE(labelText(*info, u"versionLabel"_s), u"Version 0.4    (13 July 2015)"_s);
    const QString disclaimer = labelText(*info, u"disclaimerLabel"_s);
    QVERIFY(disclaimer.size() > 200);
    // The disclaimer is expected in capitals only, with at least two ". " sentence breaks.
    QCOMPARE(disclaimer, disclaimer.toUpper());
    QVERIFY(disclaimer.count(u". "_s) >= 2);
    // Wrapped, it fits its label.
    const auto* disclaimerLabel = info->findChild<QLabel*>(u"disclaimerLabel"_s);
    QVERIFY(disclaimerLabel->wordWrap());
    // The height the wrapped text needs at the label's current width must fit within the label's
    // height, so no text is clipped.
    QVERIFY(disclaimerLabel->heightForWidth(disclaimerLabel->width()) <= disclaimerLabel->height());
    const auto* versionLabel = info->findChild<QLabel*>(u"versionLabel"_s);
    QCOMPARE(versionLabel->parentWidget(), info->findChild<QGroupBox*>(u"versionFrame"_s));

    const auto* image = info->findChild<QLabel*>(u"spacecraftPicture"_s);
    QVERIFY(image != nullptr);
    // The geometry is relative to the parent, and the pixmap is expected at exactly the label's
    // size, so it is shown unscaled.
    QCOMPARE(image->geometry(), QRect(288, 0, 237, 183));
    QCOMPARE(image->pixmap().size(), QSize(237, 183));
}

void TestInfoWindow::secondChoiceShowsSameWindowInFront() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto window = testsupport::newWindow(dir.path());
    chooseInfo(*window);
    QPointer<InfoWindow> first = InfoWindow::instance();
    QVERIFY(first);

    // The main window is made active first, so the last check shows that the second choice moves
    // the existing Info window to the front. QTRY_COMPARE waits because activation happens
    // asynchronously.
    window->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), window.get());
    chooseInfo(*window);
    QCOMPARE(infoWindows().size(), 1);
    // Still the same object: the second choice reused the window and built no new one.
    QCOMPARE(InfoWindow::instance(), first.data());
    QTRY_COMPARE(QApplication::activeWindow(), first.data());
}

void TestInfoWindow::reopenedAfterClosingWithSameTexts() {
    vantorel::ui::showInfo();
    QPointer<InfoWindow> first = InfoWindow::instance();
    const QString version = labelText(*first, u"versionLabel"_s);
    const QString disclaimer = labelText(*first, u"disclaimerLabel"_s);
    closeAndDestroy(first);
    // The QPointer becomes null only once the window has been deleted, so this shows that closing
    // destroyed it rather than just hiding it.
    QVERIFY(first.isNull());
    QVERIFY(infoWindows().isEmpty());

    vantorel::ui::showInfo();
    InfoWindow* second = InfoWindow::instance();
    QVERIFY(second != nullptr);
    // The rebuilt window must show the same texts as the one it replaces.
    QCOMPARE(labelText(*second, u"versionLabel"_s), version);
    QCOMPARE(labelText(*second, u"disclaimerLabel"_s), disclaimer);
    QCOMPARE(infoWindows().size(), 1);
}

void TestInfoWindow::mainWindowStaysUsable() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto window = testsupport::newWindow(dir.path());
    chooseInfo(*window);
    // No modal widget is active while Info is shown, so the main window's commands still reach the
    // user.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    auto* csv = window->findChild<QAction*>(u"writeCsvAction"_s);
    QVERIFY(csv != nullptr && csv->isEnabled());
    csv->trigger();
    QCOMPARE(window->statusLine().fullText(), u"no input file"_s);
    // Closing the main window leaves the Info window open.
    window->close();
    QVERIFY(InfoWindow::instance() != nullptr);
    QVERIFY(InfoWindow::instance()->isVisible());
}

void TestInfoWindow::escapeCloses() {
    vantorel::ui::showInfo();
    QPointer<InfoWindow> info = InfoWindow::instance();
    QVERIFY(info);
    info->activateWindow();
    // The key click only reaches the Info window once it is active.
    QVERIFY(QTest::qWaitForWindowActive(info));
    QTest::keyClick(info, Qt::Key_Escape);
    // QTRY_VERIFY runs the event loop while it waits, and that delivers the deferred deletion that
    // Escape leads to.
    QTRY_VERIFY(info.isNull());
}

QTEST_MAIN(TestInfoWindow)
#include "test_info_window.moc"
