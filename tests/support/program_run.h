// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one of our programs as a user would, for end-to-end tests.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace vantorel::testsupport {

struct ProgramRun {
    // -1 when the program crashed or did not finish in time.
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

// prepare may set the working directory, the environment or the channels
// before the program starts.
inline ProgramRun runProgram(const QString& program, const QStringList& arguments,
                             const std::function<void(QProcess&)>& prepare = {},
                             int timeoutMs = 120000) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (prepare) {
        prepare(process);
    }
    process.start();
    ProgramRun run;
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        run.standardError = "did not finish normally";
        return run;
    }
    run.exitCode = process.exitCode();
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = process.readAllStandardError();
    return run;
}

} // namespace vantorel::testsupport
