// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/atomic_file.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using vantorel::exports::AtomicFile;
using vantorel::exports::writeFileAtomically;
using vantorel::testsupport::FileSizeLimit;
using vantorel::testsupport::readFile;

namespace {

// Exercises writeFileAtomically and AtomicFile, which write bytes to a path so that the target
// either keeps its earlier contents or gets the new ones whole. Each test works in a fresh
// QTemporaryDir. After the call it checks the result's ok flag and errorString, the bytes at the
// target through readFile, the permission bits, and that no stray entry is left beside the target.
// AtomicFile is driven as open, any number of write calls, then commit. The tests check that
// nothing appears at the target before commit, and that destroying the object without commit
// leaves the earlier file as it was. Failure cases compare errorString with the system's error
// text for the expected error.
void writePlainFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Everything in dir apart from the files a test put there itself.
QStringList entriesOf(const QTemporaryDir& dir) {
    // QDir::Hidden and QDir::System make dot-files and dangling links show as well, so a temporary
    // entry left behind by a failed write is caught; directories are not listed.
    return QDir(dir.path())
        .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Keeps only the permission, setuid, setgid and sticky bits of stat's mode; 0 stands for a path
// stat could not reach, so a missing file fails any comparison with a real mode.
mode_t permissionsOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777
                                                                     : mode_t{0};
}

} // namespace

class TestAtomicFile final : public QObject {
    Q_OBJECT

private slots:
    void writesNewFileWithPlainPermissions() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The mask is fixed for the call so the expected 0644 does not depend on the mask the test
        // runner inherited; it is put back before any QVERIFY can return early.
        const mode_t savedMask = ::umask(022);
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        // Eight bytes including CR LF, a NUL and 0xFF; the explicit length keeps the NUL from
        // ending the array.
        const QByteArray bytes("a;b;\r\n\x00\xFF", 8);
        const auto result = writeFileAtomically(path.toStdString(), bytes.toStdString());
        ::umask(savedMask);
        QVERIFY2(result.ok, result.errorString.c_str());
        QVERIFY(result.errorString.empty());
        QCOMPARE(readFile(path), bytes);
        QCOMPARE(permissionsOf(path), mode_t{0644});
        // Only the target remains, so no temporary file may be left beside it.
        QCOMPARE(entriesOf(dir), QStringList{QStringLiteral("out.csv")});
    }

    void replacesEarlierFileKeepingItsPermissions() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        // A long earlier file, so the short new contents would show trailing old bytes unless the
        // old file is truncated or replaced.
        writePlainFile(path, QByteArray(100000, 'x'));
        // 0600 differs from what a new file gets under the usual mask, so the check below shows
        // the mode is carried over from the file being replaced.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);

        const auto result = writeFileAtomically(path.toStdString(), "short");
        QVERIFY2(result.ok, result.errorString.c_str());
        QCOMPARE(readFile(path), QByteArray("short"));
        QCOMPARE(permissionsOf(path), mode_t{0600});
        QCOMPARE(entriesOf(dir), QStringList{QStringLiteral("out.csv")});
    }

    void largeFileInPieces() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("big.json"));
        QByteArray expected;
        AtomicFile file(path.toStdString());
        QVERIFY(file.open());
        // Line i is i's digits repeated 1 + i % 40 times plus LF, for example i = 41 gives
        // "4141\n"; 20000 such lines come to well over a megabyte, written in many pieces.
        for (int i = 0; i < 20000; ++i) {
            const QByteArray line = QByteArray::number(i).repeated(1 + i % 40) + '\n';
            expected += line;
            file.write(line.toStdString());
        }
        // Nothing shows at the target before the commit.
        QVERIFY(!QFile::exists(path));
        QVERIFY2(file.commit(), file.errorString().c_str());
        QCOMPARE(readFile(path), expected);
    }

    void nameAtTheLengthLimit() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // 251 characters plus ".csv" make a 255-byte name, the usual limit for one name, so the
        // call only succeeds if any temporary name it uses beside the target stays within that
        // limit.
        const QString path = dir.filePath(QString(251, QLatin1Char('n')) + QStringLiteral(".csv"));
        const auto result = writeFileAtomically(path.toStdString(), "long name");
        QVERIFY2(result.ok, result.errorString.c_str());
        QCOMPARE(readFile(path), QByteArray("long name"));
    }

    void unwritablePlaces_data() {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<QByteArray>("reason");
        // The expected reasons are the system texts for ENOENT, ENOTDIR and EISDIR.
        QTest::newRow("missing directory")
            << QStringLiteral("missing/out.csv") << QByteArray("No such file or directory");
        QTest::newRow("parent is a regular file")
            << QStringLiteral("plain/out.csv") << QByteArray("Not a directory");
        // The test creates "folder" as a directory, so the target itself is a directory and cannot
        // be replaced by a file.
        QTest::newRow("target is a directory")
            << QStringLiteral("folder") << QByteArray("Is a directory");
    }

    void unwritablePlaces() {
        QFETCH(QString, relativePath);
        QFETCH(QByteArray, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Every row gets a file named plain and an empty directory named folder; afterwards both
        // must be as they were, with no other entry added.
        writePlainFile(dir.filePath(QStringLiteral("plain")), "keep");
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));

        const QString path = dir.filePath(relativePath);
        const auto result = writeFileAtomically(path.toStdString(), "new contents");
        QVERIFY(!result.ok);
        QCOMPARE(QByteArray::fromStdString(result.errorString), reason);
        QCOMPARE(readFile(dir.filePath(QStringLiteral("plain"))), QByteArray("keep"));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
        // entriesOf lists files only, so folder is checked separately with isDir and isEmpty.
        QCOMPARE(entriesOf(dir), QStringList{QStringLiteral("plain")});
        QVERIFY(QDir(dir.filePath(QStringLiteral("folder"))).isEmpty());
    }

    // The file at the end of the links is replaced; every link stays a link.
    void writesThroughLinks_data() {
        // linkTarget is the text stored in the out.csv link, where "@" is replaced by the
        // temporary directory's path to make an absolute link; written is the path, relative to
        // that directory, where the new contents must land.
        QTest::addColumn<QString>("linkTarget");
        QTest::addColumn<QString>("secondLinkTarget"); // of "other/second", when used
        QTest::addColumn<QString>("written");
        QTest::newRow("relative link beside it")
            << QStringLiteral("real.csv") << QString() << QStringLiteral("real.csv");
        QTest::newRow("relative link into another folder")
            << QStringLiteral("other/real.csv") << QString() << QStringLiteral("other/real.csv");
        QTest::newRow("absolute link")
            << QStringLiteral("@/other/real.csv") << QString() << QStringLiteral("other/real.csv");
        // out.csv points to other/second, and that link points to new.csv; the second link
        // resolves from other/, so the file is created as other/new.csv, not beside out.csv.
        QTest::newRow("chain ending in a new name, relative to each link")
            << QStringLiteral("other/second") << QStringLiteral("new.csv")
            << QStringLiteral("other/new.csv");
    }

    void writesThroughLinks() {
        QFETCH(QString, linkTarget);
        QFETCH(QString, secondLinkTarget);
        QFETCH(QString, written);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("other")));
        writePlainFile(dir.filePath(QStringLiteral("real.csv")), "earlier");
        writePlainFile(dir.filePath(QStringLiteral("other/real.csv")), "earlier");
        const QString link = dir.filePath(QStringLiteral("out.csv"));
        // QString::replace changes linkTarget in place and returns it, so the link gets the
        // substituted path.
        QVERIFY(QFile::link(linkTarget.replace(u'@', dir.path()), link));
        if (!secondLinkTarget.isEmpty()) {
            QVERIFY(QFile::link(secondLinkTarget, dir.filePath(QStringLiteral("other/second"))));
        }
        // Snapshots of both folders, so the test can show that no link was replaced by a file and
        // no temporary file was left behind.
        const QStringList before = entriesOf(dir);
        const QStringList otherBefore =
            QDir(dir.filePath(QStringLiteral("other")))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

        const auto result = writeFileAtomically(link.toStdString(), "new contents");
        QVERIFY2(result.ok, result.errorString.c_str());
        // out.csv must still be a link, not a regular file put in its place.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(dir.filePath(written)), QByteArray("new contents"));
        QCOMPARE(entriesOf(dir), before);
        QStringList otherAfter =
            QDir(dir.filePath(QStringLiteral("other")))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // A new file in other/ is expected only in the chain row; in the other rows removeOne
        // finds nothing and changes nothing.
        otherAfter.removeOne(QStringLiteral("new.csv"));
        QCOMPARE(otherAfter, otherBefore);
    }

    void refusedTargets_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("reason");
        // Two links pointing at each other, out.csv to back.csv and back; the expected text is the
        // ELOOP message.
        QTest::newRow("links in a loop")
            << QStringLiteral("loop") << QByteArray("Too many levels of symbolic links");
        // A block device is refused, and the reason names the kinds of target that are accepted.
        QTest::newRow("block device") << QStringLiteral("block")
                                      << QByteArray("not a regular file, character device or FIFO");
    }

    void refusedTargets() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        if (kind == QStringLiteral("loop")) {
            QVERIFY(QFile::link(QStringLiteral("back.csv"), path));
            QVERIFY(
                QFile::link(QStringLiteral("out.csv"), dir.filePath(QStringLiteral("back.csv"))));
        } else if (::mknod(QFile::encodeName(path).constData(), S_IFBLK | 0600, makedev(7, 0)) !=
                   0) {
            // mknod needs privilege, so without it the row is skipped rather than failed.
            QSKIP("device nodes cannot be made here (not root)");
        }
        const QStringList before = entriesOf(dir);
        const auto result = writeFileAtomically(path.toStdString(), "new contents");
        QVERIFY(!result.ok);
        QCOMPARE(QByteArray::fromStdString(result.errorString), reason);
        // Nothing may be left beside the refused target.
        QCOMPARE(entriesOf(dir), before);
    }

    void readOnlyDirectoryKeepsEarlierFile() {
        // Root ignores the directory's write bit, so the refusal this test needs would not happen.
        if (::geteuid() == 0) {
            QSKIP("root writes into read-only directories");
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        writePlainFile(path, "earlier\r\n");
        // 0555 takes write permission off the directory, so no new entry can be made in it, while
        // out.csv itself stays writable.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
        const auto result = writeFileAtomically(path.toStdString(), "later");
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        QVERIFY(!result.ok);
        QCOMPARE(QByteArray::fromStdString(result.errorString), QByteArray("Permission denied"));
        QCOMPARE(readFile(path), QByteArray("earlier\r\n"));
    }

    void failedWriteKeepsEarlierFile() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        const QByteArray earlier = "utc;BC1 Voltage;\r\nearlier;1.00;\r\n";
        writePlainFile(path, earlier);

        vantorel::exports::WriteResult result;
        {
            // The limit is scoped to this block so it ends before the checks and readFile run.
            const FileSizeLimit limit(4096);
            // 1 << 20 is 1048576 bytes, far past the 4096-byte limit, so the write fails with
            // EFBIG, "File too large".
            result = writeFileAtomically(path.toStdString(), std::string(1 << 20, 'n'));
        }
        QVERIFY(!result.ok);
        QCOMPARE(QByteArray::fromStdString(result.errorString), QByteArray("File too large"));
        QCOMPARE(readFile(path), earlier);
        // The partly written temporary file is gone, leaving out.csv alone.
        QCOMPARE(entriesOf(dir), QStringList{QStringLiteral("out.csv")});
    }

    void abandonedFileLeavesNoTrace() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        writePlainFile(path, "earlier");
        {
            // Leaving the block destroys the AtomicFile without commit; the half MiB already
            // written must vanish with it.
            AtomicFile file(path.toStdString());
            QVERIFY(file.open());
            file.write(std::string(1 << 19, 'n'));
        }
        QCOMPARE(readFile(path), QByteArray("earlier"));
        QCOMPARE(entriesOf(dir), QStringList{QStringLiteral("out.csv")});
    }
};

QTEST_APPLESS_MAIN(TestAtomicFile)
#include "test_atomic_file.moc"
