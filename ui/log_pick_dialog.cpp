// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_pick_dialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPushButton>

namespace vantorel::ui {

// The dialog is Qt's own here, so the button box looked for below exists among its children; the
// folder button is made now and placed in that box.
LogPickDialog::LogPickDialog(QWidget* parent)
    : QFileDialog(parent, QStringLiteral("Import Logs into Archive"), QString(),
                  QStringLiteral("Log Files (*.kss);;All Files (*)"))
    , m_folderButton(new QPushButton(QStringLiteral("Import &Folder"), this)) {
    setObjectName(QStringLiteral("logPickDialog"));
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    m_folderButton->setObjectName(QStringLiteral("importFolderButton"));
    m_folderButton->setToolTip(
        QStringLiteral("Every .kss log in the folder highlighted (or else the folder shown) "
                       "and its subfolders"));
    // If no button box is found, the folder button is never added to the dialog's buttons.
    if (auto* buttons = findChild<QDialogButtonBox*>()) {
        buttons->addButton(m_folderButton, QDialogButtonBox::ActionRole);
    }
    connect(m_folderButton, &QPushButton::clicked, this, &LogPickDialog::pickFolder);
}

LogPickDialog::~LogPickDialog() = default;

QStringList LogPickDialog::pickedPaths() const {
    // m_folder stays empty unless pickFolder ran, so accepting with Open returns the highlighted
    // files and the folder button returns its one folder.
    return m_folder.isEmpty() ? selectedFiles() : QStringList{m_folder};
}

void LogPickDialog::pickFolder() {
    const QStringList highlighted = selectedFiles();
    // Only a single highlighted entry that is a directory is taken; none, several or one file fall
    // back to the folder shown. Example: two logs highlighted and Import Folder pressed give the
    // shown folder.
    m_folder = highlighted.size() == 1 && QFileInfo(highlighted.front()).isDir()
                   ? QFileInfo(highlighted.front()).absoluteFilePath()
                   : directory().absolutePath();
    // QFileDialog's own accept would open a highlighted folder instead of
    // returning it.
    QDialog::accept();
}

} // namespace vantorel::ui
