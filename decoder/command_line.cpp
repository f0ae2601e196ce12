// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <array>

namespace vantorel::decoder {
namespace {

CommandLine usageError(std::string error) {
    CommandLine result;
    result.command = Command::UsageError;
    result.errorString = std::move(error);
    return result;
}

struct ValueOption {
    const char* name;
    const char* valueName;
};

// The options that take a value, with the word their usage errors use.
constexpr std::array ValueOptions{
    ValueOption{"csv", "PATH"},           ValueOption{"json", "PATH"},
    ValueOption{"report", "FORMAT"},      ValueOption{"kiss-tcp", "HOST:PORT"},
    ValueOption{"kiss-serial", "DEVICE"}, ValueOption{"record", "PATH"},
};
constexpr std::array FlagOptions{"hexdump", "help", "version"};

QString dashed(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

std::string text(const QString& value) {
    return value.toStdString();
}

class Parser final {
public:
    Parser() {
        m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        m_parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
        for (const ValueOption& option : ValueOptions) {
            m_parser.addOption(QCommandLineOption(QString::fromLatin1(option.name), QString(),
                                                  QString::fromLatin1(option.valueName)));
        }
        m_parser.addOption(
            QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
        m_parser.addOption(QCommandLineOption(QStringLiteral("hexdump")));
        m_parser.addOption(QCommandLineOption(QStringLiteral("version")));
    }

    bool parse(const QStringList& arguments) {
        return m_parser.parse(QStringList{QStringLiteral("vantorel-decode")} + arguments);
    }

    QCommandLineParser& parser() { return m_parser; }

private:
    QCommandLineParser m_parser;
};

// Qt's own error texts are worded for its process() and translated; these are
// the decoder's, as its scripts have always seen them.
std::string describeError(QCommandLineParser& parser, const QStringList& arguments) {
    if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty()) {
        return "unknown option '" + text(dashed(unknown.front())) + "'";
    }
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--")) {
            break;
        }
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (!argument.startsWith(QLatin1Char('-')) || equals < 0) {
            continue;
        }
        const QString name = argument.left(equals);
        for (const char* flag : FlagOptions) {
            if (name == QLatin1String("--") + QLatin1String(flag) ||
                (name == QLatin1String("-h") && std::string_view(flag) == "help")) {
                return text(name) + " takes no value";
            }
        }
    }
    // What is left is a value option at the end with nothing after it.
    const QString last = arguments.isEmpty() ? QString() : arguments.back();
    for (const ValueOption& option : ValueOptions) {
        if (last == QLatin1String("--") + QLatin1String(option.name)) {
            return text(last) + " needs a " + option.valueName;
        }
    }
    return text(parser.errorText());
}

// --help and --version win over anything after them, but not over an error
// before them: the arguments up to the first of them are parsed on their own.
std::optional<Command> earlyCommand(const QStringList& arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) {
            return std::nullopt;
        }
        const bool help = argument == QLatin1String("--help") || argument == QLatin1String("-h");
        if (!help && argument != QLatin1String("--version")) {
            continue;
        }
        Parser prefix;
        // A value option just before takes it as its value instead.
        if (!prefix.parse(arguments.mid(0, i + 1)) ||
            !prefix.parser().isSet(
                argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1))) {
            return std::nullopt;
        }
        return help ? Command::Help : Command::Version;
    }
    return std::nullopt;
}

} // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(arguments.size()));
    for (const std::string_view argument : arguments) {
        list << QString::fromLocal8Bit(argument.data(), static_cast<qsizetype>(argument.size()));
    }

    CommandLine result;
    if (const std::optional<Command> command = earlyCommand(list)) {
        result.command = *command;
        return result;
    }
    Parser parser;
    QCommandLineParser& qt = parser.parser();
    if (!parser.parse(list)) {
        return usageError(describeError(qt, list));
    }
    if (qt.isSet(QStringLiteral("help"))) {
        result.command = Command::Help;
        return result;
    }
    if (qt.isSet(QStringLiteral("version"))) {
        result.command = Command::Version;
        return result;
    }

    result.command = Command::Decode;
    DecodeOptions& options = result.options;
    std::array<std::optional<std::string>, ValueOptions.size()> values;
    for (std::size_t i = 0; i < ValueOptions.size(); ++i) {
        const ValueOption& option = ValueOptions[i];
        const QStringList given = qt.values(QString::fromLatin1(option.name));
        const std::string name = std::string("--") + option.name;
        if (given.size() > 1) {
            return usageError(name + " given more than once");
        }
        if (given.size() == 1) {
            if (given.front().isEmpty()) {
                return usageError(name + " needs a " + option.valueName);
            }
            values[i] = text(given.front());
        }
    }
    options.hexDump = qt.isSet(QStringLiteral("hexdump"));
    options.csvPath = values[0];
    options.jsonPath = values[1];
    const std::optional<std::string>& reportFormat = values[2];
    options.recordPath = values[5];
    for (const QString& file : qt.positionalArguments()) {
        options.files.push_back(file.toLocal8Bit().toStdString());
    }

    if (reportFormat == "json") {
        options.report = ReportFormat::Json;
    } else if (reportFormat && *reportFormat != "text") {
        return usageError("--report takes text or json, not '" + *reportFormat + "'");
    }

    if (values[3] && values[4]) {
        return usageError("--kiss-tcp and --kiss-serial cannot be given together");
    }
    QString error;
    if (values[3]) {
        const auto endpoint = live::parseTcpEndpoint(QString::fromStdString(*values[3]), &error);
        if (!endpoint) {
            return usageError("--kiss-tcp: " + text(error));
        }
        options.liveSource = *endpoint;
    } else if (values[4]) {
        const auto endpoint = live::parseSerialEndpoint(QString::fromStdString(*values[4]), &error);
        if (!endpoint) {
            return usageError("--kiss-serial: " + text(error));
        }
        options.liveSource = *endpoint;
    }

    if (options.liveSource) {
        if (!options.files.empty()) {
            return usageError("a live reception (--kiss-tcp, --kiss-serial) reads no FILE");
        }
        if (options.report == ReportFormat::Json) {
            return usageError("--report json is for files; a live reception has one stream");
        }
        return result;
    }
    if (options.recordPath) {
        return usageError("--record needs --kiss-tcp or --kiss-serial");
    }
    if (options.files.empty()) {
        return usageError("no KISS log given");
    }
    if (std::count(options.files.begin(), options.files.end(), "-") > 1) {
        return usageError("standard input '-' can be read only once");
    }
    return result;
}

std::string_view usageText() {
    return "Usage: vantorel-decode [--hexdump] [--csv PATH] [--json PATH] [--report FORMAT] "
           "FILE...\n"
           "       vantorel-decode (--kiss-tcp HOST:PORT | --kiss-serial DEVICE[:BAUD])\n"
           "                       [--record PATH] [--hexdump] [--csv PATH] [--json PATH]\n"
           "Try 'vantorel-decode --help' for more information.\n";
}

std::string_view helpText() {
    return "Usage: vantorel-decode [--hexdump] [--csv PATH] [--json PATH] [--report FORMAT] "
           "FILE...\n"
           "       vantorel-decode (--kiss-tcp HOST:PORT | --kiss-serial DEVICE[:BAUD])\n"
           "                       [--record PATH] [--hexdump] [--csv PATH] [--json PATH]\n"
           "Decode KISS log files of the Vantorel downlink without a window, or receive\n"
           "live from a KISS TNC.\n"
           "\n"
           "The files are read in the order given, as one selection: the record counts\n"
           "start at 0 once, and the station timestamp carries from file to file. A FILE\n"
           "of \"-\" is standard input, so a pipe or a live connection can be decoded:\n"
           "  nc HOST PORT | vantorel-decode -\n"
           "  cat *.kss | vantorel-decode --json - -\n"
           "\n"
           "  --hexdump        write every data frame's hex-dump line to standard output\n"
           "  --csv PATH       write the EPS table as CSV (\";\" after every field, CR LF,\n"
           "                   \".\" as decimal separator)\n"
           "  --json PATH      write every stored record as one JSON object per line\n"
           "  --report FORMAT  write the reading report as \"text\" (the default) or as\n"
           "                   one \"json\" object\n"
           "  --help           show this text and exit\n"
           "  --version        show the version and exit\n"
           "\n"
           "Live reception, instead of FILEs:\n"
           "  --kiss-tcp HOST:PORT\n"
           "                   receive from a KISS TCP server (Direwolf: port 8001);\n"
           "                   HOST is a name, an IPv4 address or [IPv6 address]\n"
           "  --kiss-serial DEVICE[:BAUD]\n"
           "                   receive from a serial KISS TNC, 8N1 at BAUD (9600 when\n"
           "                   left out)\n"
           "  --record PATH    record what is received to the KISS log PATH, which must\n"
           "                   not exist yet; when left out, vantorel-YYYYMMDD-HHMMSS.kss\n"
           "                   (UTC) in the current folder\n"
           "The recording holds every frame as received, plus a station timestamp frame\n"
           "before the first data frame of each second when the TNC sends none; read\n"
           "back, it gives the same hex dump and records. --hexdump and --json lines are\n"
           "written frame by frame as they arrive; --csv is written when the session\n"
           "ends. The connection's state goes to standard error; a lost connection is\n"
           "retried after 1, 2, 4 ... 30 s. SIGINT or SIGTERM end the session: every\n"
           "output complete to the last whole frame, the recording closed, exit status\n"
           "0. A session keeps the newest 10000 records of each kind.\n"
           "\n"
           "A PATH of \"-\" is standard output, for one of --csv and --json; there the hex\n"
           "dump and the JSON lines interleave in decode order, and the CSV follows the\n"
           "hex dump at the end. Output files replace earlier ones only once they are\n"
           "complete; a symbolic link is followed and stays a link, and a device or FIFO\n"
           "is written in place. An output that is one of the input files (by any name)\n"
           "or that two options name is a usage error.\n"
           "\n"
           "The record counts, any packets dropped because their table was full, and the\n"
           "reading report (bytes outside frames, bad escapes, frames cut off, too long\n"
           "or empty, unknown packet types) go to standard error.\n"
           "\n"
           "Exit status: 0 when every file was read and every output written, 1 when a\n"
           "file could not be read or an output not written (also the recording, which\n"
           "cannot be created before connecting, or a later write error), 2 on a usage\n"
           "error. Ended by SIGINT, SIGTERM or SIGHUP while reading files, it removes its\n"
           "unfinished output files and ends as the signal does.\n";
}

} // namespace vantorel::decoder
