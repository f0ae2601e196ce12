// SPDX-License-Identifier: GPL-3.0-or-later
// The file dialog of File → Import Logs into Archive…: KISS logs picked one
// by one, or a whole folder with the "Import Folder" button, which takes the
// folder highlighted in the list or else the folder shown. A folder's logs
// are found by the import itself (its subfolders searched too), so a
// station's years of passes come in with one pick.
//
// Qt's own dialog, not the desktop's: a native one picks either files or
// folders, never both.
#pragma once

#include <QFileDialog>
#include <QStringList>

class QPushButton;

namespace vantorel::ui {

class LogPickDialog final : public QFileDialog {
    Q_OBJECT

public:
    explicit LogPickDialog(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(LogPickDialog)
    ~LogPickDialog() override;

    // After the dialog was accepted: the files picked, or the one folder.
    QStringList pickedPaths() const;
    QPushButton* folderButton() const { return m_folderButton; }

private:
    void pickFolder();

    QPushButton* m_folderButton;
    QString m_folder;
};

} // namespace vantorel::ui
