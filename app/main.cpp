// SPDX-License-Identifier: GPL-3.0-or-later
// The window program: the main window, and the KISS logs named on the command
// line read as one selection once the event loop runs; or, with --kiss-tcp or
// --kiss-serial, a reception from that TNC started at once, so that a launcher
// or a pass scheduler can open the window connected.

#include "archive/archive_location.h"
#include "core/limits_file.h"
#include "export/temporary_files.h"
#include "live/end_signals.h"
#include "live/tnc_endpoint.h"
#include "ui/main_window.h"
#include "ui/receive_command.h"
#include "ui/receive_settings.h"
#include "ui/session.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr int UsageError = 2;

int usageError(const QString& message) {
    std::fprintf(stderr, "vantorel: %s\nTry 'vantorel --help'.\n", qUtf8Printable(message));
    return UsageError;
}

// The last value of the option as the bytes given: Qt reads the command line
// as text, and a folder named in no valid UTF-8 would come back as another
// name. arguments are those Qt left after taking its own.
std::string rawOptionValue(int argc, char** argv, std::string_view name) {
    std::string value;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") {
            break;
        }
        if (argument == name && i + 1 < argc) {
            value = argv[++i];
        } else if (argument.starts_with(name) && argument.substr(name.size()).starts_with('=')) {
            value = argument.substr(name.size() + 1);
        }
    }
    return value;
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
    const QCommandLineOption limitsOption(
        QStringLiteral("limits"),
        QStringLiteral("Mark values outside the limits in FILE (default: limits.ini in "
                       "~/.config/vantorel)."),
        QStringLiteral("FILE"));
    parser.addOption(limitsOption);
    const QCommandLineOption archiveOption(
        QStringLiteral("archive"),
        QStringLiteral("Use the archive at LOCATION, a SQLite file or a postgresql:// URI, in the "
                       "Archive window and for what is received (default: the archive of the "
                       "settings)."),
        QStringLiteral("LOCATION"));
    parser.addOption(archiveOption);
    parser.addOption(tcpOption);
    parser.addOption(serialOption);
    parser.addOption(folderOption);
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
    QStringList paths;
    for (const QString& argument : parser.positionalArguments()) {
        paths.append(QFileInfo(argument).absoluteFilePath());
    }
    if (source && !paths.isEmpty()) {
        return usageError(QStringLiteral("files cannot be read while receiving"));
    }

    vantorel::core::LimitsReading limits;
    std::string limitsPath;
    std::string limitsError;
    const auto namedLimits = parser.isSet(limitsOption)
                                 ? std::optional(parser.value(limitsOption).toStdString())
                                 : std::nullopt;
    if (!vantorel::core::loadOperatorLimits(namedLimits, limits, limitsPath, limitsError)) {
        return usageError(
            QStringLiteral("cannot read the limits '%1': %2")
                .arg(QString::fromStdString(limitsPath), QString::fromStdString(limitsError)));
    }
    // Each wrong line is told; the others still apply.
    for (const vantorel::core::LimitsProblem& problem : limits.problems) {
        std::fprintf(stderr, "vantorel: %s\n",
                     vantorel::core::limitsProblemText(limitsPath, problem).c_str());
    }

    std::optional<vantorel::archive::ArchiveLocation> archiveLocation;
    if (parser.isSet(archiveOption)) {
        archiveLocation =
            vantorel::archive::ArchiveLocation::fromText(parser.value(archiveOption).toStdString());
        if (!archiveLocation) {
            return usageError(QStringLiteral("--archive needs a LOCATION"));
        }
        // The command line is seen by every user of the machine.
        if (archiveLocation->hasPassword()) {
            return usageError(QString::fromStdString(
                vantorel::archive::ArchiveLocation::passwordOnCommandLine(*archiveLocation)));
        }
    }

    vantorel::ui::MainWindow window;
    window.session().setLimits(limits.limits);
    if (archiveLocation) {
        window.setArchiveLocation(*archiveLocation);
    }
    window.show();

    // Ended by SIGINT or SIGTERM, the window ends as Exit does: a reception
    // shows what has arrived and closes its recording first.
    const vantorel::live::EndSignals endSignals;
    QObject::connect(&endSignals, &vantorel::live::EndSignals::endRequested, &window,
                     &vantorel::ui::MainWindow::exitProgram);

    if (source) {
        const std::string folder =
            parser.isSet(folderOption)
                ? std::filesystem::absolute(rawOptionValue(argc, argv, "--record-dir"))
                      .lexically_normal()
                      .string()
                : QFile::encodeName(vantorel::ui::ReceiveSettings::load().recordingFolder)
                      .toStdString();
        QTimer::singleShot(0, &window,
                           [&window, source, folder] { window.startReceiving(*source, folder); });
    } else if (!paths.isEmpty()) {
        // Inside the event loop, so that Exit during this reading ends the program.
        QTimer::singleShot(0, &window, [&window, paths] { window.openFiles(paths); });
    }
    return QApplication::exec();
}
