// SPDX-License-Identifier: GPL-3.0-or-later
// The window program: the main window, and the KISS logs named on the command
// line read as one selection once the event loop runs; or, with --kiss-tcp or
// --kiss-serial, a reception from that TNC started at once, so that a launcher
// or a pass scheduler can open the window connected.

#include "archive/archive_location.h"
#include "export/temporary_files.h"
#include "live/tnc_endpoint.h"
#include "ui/main_window.h"
#include "ui/receive_command.h"
#include "ui/receive_settings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

constexpr int UsageError = 2;

int usageError(const QString& message) {
    std::fprintf(stderr, "vantorel: %s\nTry 'vantorel --help'.\n", qUtf8Printable(message));
    return UsageError;
}

} // namespace

int main(int argc, char* argv[]) {
    // Ended by a signal while it writes a CSV, TLM or snapshot file, the
    // program leaves no temporary file beside it.
    vantorel::exports::TemporaryFiles::removeOnSignals();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantorel"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows the telemetry of KISS logs, or received live from a KISS TNC."));
    parser.addHelpOption();
    const QCommandLineOption tcpOption(
        QStringLiteral("kiss-tcp"),
        QStringLiteral("Receive from the KISS TCP server at HOST:PORT (Direwolf: localhost:8001)."),
        QStringLiteral("HOST:PORT"));
    const QCommandLineOption serialOption(
        QStringLiteral("kiss-serial"),
        QStringLiteral("Receive from the serial KISS TNC on DEVICE, at BAUD (default 9600), 8N1."),
        QStringLiteral("DEVICE[:BAUD]"));
    const QCommandLineOption folderOption(
        QStringLiteral("record-dir"),
        QStringLiteral("Write the recording of the reception into DIR (default: the folder "
                       "last chosen in Receive from TNC)."),
        QStringLiteral("DIR"));
    const QCommandLineOption archiveOption(
        QStringLiteral("archive"),
        QStringLiteral("Write what is received to the archive at LOCATION, a file or a "
                       "postgresql:// URI (default: the archive of the settings)."),
        QStringLiteral("LOCATION"));
    parser.addOption(tcpOption);
    parser.addOption(serialOption);
    parser.addOption(folderOption);
    parser.addOption(archiveOption);
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("KISS logs to read."),
                                 QStringLiteral("[FILE...]"));
    if (!parser.parse(QApplication::arguments())) {
        return usageError(parser.errorText());
    }
    if (parser.isSet(QStringLiteral("help"))) {
        parser.showHelp(0);
    }

    std::optional<vantorel::live::TncSource> source;
    QString error;
    if (parser.isSet(tcpOption) && parser.isSet(serialOption)) {
        return usageError(QStringLiteral("--kiss-tcp and --kiss-serial exclude each other"));
    }
    if (parser.isSet(tcpOption)) {
        const auto endpoint = vantorel::live::parseTcpEndpoint(parser.value(tcpOption), &error);
        if (!endpoint) {
            return usageError(u"--kiss-tcp: " + error);
        }
        source = *endpoint;
    } else if (parser.isSet(serialOption)) {
        const auto endpoint =
            vantorel::live::parseSerialEndpoint(parser.value(serialOption), &error);
        if (!endpoint) {
            return usageError(u"--kiss-serial: " + error);
        }
        source = *endpoint;
    }
    if (parser.isSet(folderOption) && !source) {
        return usageError(QStringLiteral("--record-dir needs --kiss-tcp or --kiss-serial"));
    }
    const QString archiveLocation = parser.value(archiveOption);
    if (const auto location =
            vantorel::archive::ArchiveLocation::fromText(archiveLocation.toStdString());
        location && location->hasPassword()) {
        return usageError(QString::fromStdString(
            vantorel::archive::ArchiveLocation::passwordOnCommandLine(*location)));
    }
    QStringList paths;
    for (const QString& argument : parser.positionalArguments()) {
        paths.append(QFileInfo(argument).absoluteFilePath());
    }
    if (source && !paths.isEmpty()) {
        return usageError(QStringLiteral("files cannot be read while receiving"));
    }

    vantorel::ui::MainWindow window;
    window.receiveCommand().setArchiveLocation(archiveLocation);
    window.show();

    if (source) {
        const QString folder = parser.isSet(folderOption)
                                   ? QFileInfo(parser.value(folderOption)).absoluteFilePath()
                                   : vantorel::ui::ReceiveSettings::load().recordingFolder;
        QTimer::singleShot(0, &window,
                           [&window, source, folder] { window.startReceiving(*source, folder); });
    } else if (!paths.isEmpty()) {
        // Inside the event loop, so that Exit during this reading ends the program.
        QTimer::singleShot(0, &window, [&window, paths] { window.openFiles(paths); });
    }
    return QApplication::exec();
}
