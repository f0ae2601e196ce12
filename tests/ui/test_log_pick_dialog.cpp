// SPDX-License-Identifier: GPL-3.0-or-later
// The import's file dialog: files picked as in any file dialog, or one folder
// through "Import Folder", the folder highlighted or else the one shown.
#include "tests/support/files.h"
#include "ui/log_pick_dialog.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel;

// Picks are made the way a user makes them: names typed into the dialog's file name field, then a
// button clicked, with the result read back from the dialog's picked paths.
class TestLogPickDialog final : public QObject {
    Q_OBJECT

private slots:
    // Builds two files at the top of the temporary folder and one two folders down, each holding a
    // single byte, so the file list has both files and a folder to highlight.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("station/2026")));
        for (const char* name : {"a.kss", "b.kss", "station/2026/c.kss"}) {
            QVERIFY(testsupport::writeFile(m_dir.filePath(QString::fromLatin1(name)), "\xC0"));
        }
    }

    // Each row gives the names typed, whether "Import Folder" or Open is clicked, and the paths
    // expected relative to the temporary folder; an empty name, joined to the folder and cleaned,
    // yields the folder itself.
    void picks_data() {
        QTest::addColumn<QStringList>("highlighted");
        QTest::addColumn<bool>("folderButton");
        QTest::addColumn<QStringList>("picked");
        QTest::addRow("a folder highlighted")
            << QStringList{u"station"_qs} << true << QStringList{u"station"_qs};
        QTest::addRow("nothing highlighted: the folder shown")
            << QStringList{} << true << QStringList{QString()};
        QTest::addRow("a file highlighted: the folder shown")
            << QStringList{u"a.kss"_qs} << true << QStringList{QString()};
        QTest::addRow("files opened") << QStringList{u"a.kss"_qs, u"b.kss"_qs} << false
                                      << QStringList{u"a.kss"_qs, u"b.kss"_qs};
    }

    void picks() {
        QFETCH(QStringList, highlighted);
        QFETCH(bool, folderButton);
        QFETCH(QStringList, picked);
        ui::LogPickDialog dialog;
        dialog.setDirectory(m_dir.path());
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QStringList quoted;
        for (const QString& name : highlighted) {
            quoted << u'"' + name + u'"';
        }
        // Typed as the user would, or as a click in the list writes it.
        auto* typed = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(typed);
        // A single name is typed bare; several are each quoted and joined by spaces, which is how
        // the file dialog's name field holds more than one selection.
        QTest::keyClicks(typed, quoted.size() == 1 ? highlighted.front() : quoted.join(u' '));
        // The dialog parses the typed text without blocking, so this waits until its selection
        // holds one entry per typed name.
        QTRY_COMPARE(dialog.selectedFiles().size(), highlighted.size());
        if (folderButton) {
            QVERIFY(dialog.folderButton()->isVisibleTo(&dialog));
            QTest::mouseClick(dialog.folderButton(), Qt::LeftButton);
        } else {
            QPushButton* open =
                dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
            QVERIFY(open);
            QTest::mouseClick(open, Qt::LeftButton);
        }
        // Both buttons must close the dialog as accepted; only the paths it reports differ.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QStringList expected;
        for (const QString& name : picked) {
            // Both sides are cleaned, so differences in separators or a trailing slash do not fail
            // the comparison.
            expected << QDir::cleanPath(m_dir.filePath(name));
        }
        QStringList actual;
        for (const QString& path : dialog.pickedPaths()) {
            actual << QDir::cleanPath(path);
        }
        QCOMPARE(actual, expected);
    }

    // A folder name is typed before Cancel, so a highlighted folder must still lead to a rejected,
    // closed dialog.
    void cancelledPicksNothing() {
        ui::LogPickDialog dialog;
        dialog.setDirectory(m_dir.path());
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")),
                         u"station"_qs);
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel),
                          Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }

private:
    // One folder serves every test function; it is created with the test object and removed when
    // the object is destroyed.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestLogPickDialog)
#include "test_log_pick_dialog.moc"
