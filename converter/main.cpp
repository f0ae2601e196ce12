// SPDX-License-Identifier: GPL-3.0-or-later
// nconvert: turns the window snapshot BMP into an indexed PNG with a
// transparent background. See conversion.h for the command line.
#include "converter/conversion.h"
#include "export/temporary_files.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

void printUsage(QTextStream& out) {
    out << "usage: nconvert -out png [-transpcolor R G B] [-colors N] [-quiet] [-D] [--] INPUT\n";
}

} // namespace

int main(int argc, char* argv[]) {
    // Past a file size limit a write then fails with "File too large", which
    // is reported, instead of the signal ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    // Interrupted, it leaves no half-written PNG beside the picture.
    vantorel::exports::TemporaryFiles::removeOnSignals();
    const QCoreApplication application(argc, argv);
    QTextStream err(stderr);

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const auto parsed = vantorel::converter::parseArguments(arguments);
    if (!parsed.request) {
        err << "nconvert: " << parsed.errorString << '\n';
        printUsage(err);
        return ExitUsage;
    }

    const auto result = vantorel::converter::convert(*parsed.request);
    if (!result.ok) {
        err << "nconvert: " << result.errorString << '\n';
        return ExitFailure;
    }
    if (!parsed.request->quiet) {
        QTextStream(stdout) << parsed.request->inputPath << " -> " << result.outputPath << '\n';
    }
    return 0;
}
