// SPDX-License-Identifier: GPL-3.0-or-later
// A real software TNC for integration tests: Direwolf, fed with 9600 bd
// G3RUH audio that gen_packets makes from frames, serving what it demodulates
// as KISS on a TCP port of the loopback interface.
//
//   gen_packets -B 9600 -r RATE -o FRAME.wav FRAME.txt     (one frame per file)
//   direwolf -c direwolf.conf -r RATE -t 0 -q hd -         (audio on stdin)
//
// with the configuration
//
//   ADEVICE stdin null
//   ARATE RATE
//   MODEM 9600
//   KISSPORT PORT
//   AGWPORT 0
//
// A frame file holds one line "SRC>DST:" and the information field with every
// byte written as <0xNN>, and no newline, which gen_packets would send too.
// Direwolf reads raw 16-bit samples from stdin, demodulates them as fast as it
// can and exits at the end of its input, closing its KISS connections.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace vantorel::testsupport {

// A frame as a TNC's radio receives it.
struct RadioFrame {
    QByteArray source = "QZ9ZQ";
    QByteArray destination = "CQ";
    QByteArray information;
};

// The line gen_packets takes: "QZ9ZQ>CQ:<0x01><0xb9>...".
inline QByteArray monitorLine(const RadioFrame& frame) {
    QByteArray line = frame.source + '>' + frame.destination + ':';
    for (const char byte : frame.information) {
        line += "<0x" + QByteArray(1, byte).toHex() + '>';
    }
    return line;
}

// The samples of a WAV file's data chunk; empty when there is none.
inline QByteArray wavSamples(const QByteArray& wav) {
    qsizetype at = 12;
    while (at + 8 <= wav.size()) {
        const QByteArray id = wav.mid(at, 4);
        const auto size = qFromLittleEndian<quint32>(wav.constData() + at + 4);
        if (id == "data") {
            return wav.mid(at + 8, static_cast<qsizetype>(size));
        }
        at += 8 + static_cast<qsizetype>(size) + (size & 1);
    }
    return {};
}

// Splits a KISS byte stream into its frames, unescaped, command byte first.
// Empty frames (the FENDs between frames) are left out.
inline QList<QByteArray> kissFrames(const QByteArray& stream) {
    QList<QByteArray> frames;
    QByteArray frame;
    bool escaped = false;
    for (const char c : stream) {
        const auto byte = static_cast<quint8>(c);
        if (byte == 0xC0) {
            if (!frame.isEmpty()) {
                frames += frame;
            }
            frame.clear();
        } else if (byte == 0xDB) {
            escaped = true;
            continue;
        } else if (escaped && byte == 0xDC) {
            frame += '\xC0';
        } else if (escaped && byte == 0xDD) {
            frame += '\xDB';
        } else {
            frame += c;
        }
        escaped = false;
    }
    return frames;
}

class DirewolfTnc final {
public:
    static constexpr int SampleRate = 48000;

    static bool toolsInstalled() {
        return !QStandardPaths::findExecutable(QStringLiteral("direwolf")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("gen_packets")).isEmpty();
    }

    explicit DirewolfTnc(quint16 kissPort)
        : m_port(kissPort) {}
    ~DirewolfTnc() {
        if (m_direwolf.state() != QProcess::NotRunning) {
            m_direwolf.kill();
            m_direwolf.waitForFinished();
        }
    }
    DirewolfTnc(const DirewolfTnc&) = delete;
    DirewolfTnc& operator=(const DirewolfTnc&) = delete;

    // The audio of the frames, one gen_packets run each, as raw samples.
    // Empty with errorString() when gen_packets fails.
    QByteArray modulate(const QList<RadioFrame>& frames) {
        QByteArray audio;
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const QString text = m_dir.filePath(u"frame"_qs + QString::number(i) + u".txt");
            const QString wav = m_dir.filePath(u"frame"_qs + QString::number(i) + u".wav");
            QFile file(text);
            if (!file.open(QIODevice::WriteOnly) || file.write(monitorLine(frames[i])) < 0) {
                m_errorString = u"cannot write "_qs + text;
                return {};
            }
            file.close();
            QProcess generator;
            generator.start(QStringLiteral("gen_packets"),
                            {QStringLiteral("-B"), QStringLiteral("9600"), QStringLiteral("-r"),
                             QString::number(SampleRate), QStringLiteral("-o"), wav, text});
            if (!generator.waitForFinished(30000) || generator.exitCode() != 0) {
                m_errorString = u"gen_packets failed: "_qs +
                                QString::fromLocal8Bit(generator.readAllStandardError());
                return {};
            }
            QFile output(wav);
            if (!output.open(QIODevice::ReadOnly)) {
                m_errorString = u"gen_packets wrote no "_qs + wav;
                return {};
            }
            audio += wavSamples(output.readAll());
        }
        return audio;
    }

    // Starts Direwolf with its audio input open; it listens on the KISS port
    // shortly after.
    bool start() {
        QFile config(m_dir.filePath(QStringLiteral("direwolf.conf")));
        if (!config.open(QIODevice::WriteOnly)) {
            m_errorString = QStringLiteral("cannot write the Direwolf configuration");
            return false;
        }
        config.write("ADEVICE stdin null\nARATE " + QByteArray::number(SampleRate) +
                     "\nMODEM 9600\nKISSPORT " + QByteArray::number(m_port) + "\nAGWPORT 0\n");
        config.close();
        m_direwolf.setWorkingDirectory(m_dir.path());
        m_direwolf.setProcessChannelMode(QProcess::MergedChannels);
        m_direwolf.start(QStringLiteral("direwolf"),
                         {QStringLiteral("-c"), config.fileName(), QStringLiteral("-r"),
                          QString::number(SampleRate), QStringLiteral("-t"), QStringLiteral("0"),
                          QStringLiteral("-q"), QStringLiteral("hd"), QStringLiteral("-")});
        if (!m_direwolf.waitForStarted(10000)) {
            m_errorString = u"direwolf did not start: "_qs + m_direwolf.errorString();
            return false;
        }
        return true;
    }

    // True once Direwolf has taken a KISS client on, so that what it
    // demodulates from now on reaches that client.
    bool waitForClient(int timeoutMs = 10000) {
        return QTest::qWaitFor([this] { return output().contains("Attached to KISS TCP client"); },
                               timeoutMs);
    }

    // Audio for Direwolf to demodulate, with a fifth of a second of silence
    // after it so that the last frame ends before anything else comes.
    bool play(const QByteArray& audio) {
        const QByteArray silence(SampleRate / 5 * 2, '\0');
        return m_direwolf.write(audio + silence) == audio.size() + silence.size();
    }

    // Ends the audio; Direwolf exits and closes its connections.
    bool finish(int timeoutMs = 30000) {
        m_direwolf.closeWriteChannel();
        const bool finished = QTest::qWaitFor(
            [this] { return m_direwolf.state() == QProcess::NotRunning; }, timeoutMs);
        if (!finished || m_direwolf.exitStatus() != QProcess::NormalExit ||
            m_direwolf.exitCode() != 0) {
            m_errorString =
                u"direwolf did not end cleanly:\n"_qs + QString::fromLocal8Bit(output());
            return false;
        }
        return true;
    }

    // All Direwolf has printed so far.
    QByteArray output() {
        m_output += m_direwolf.readAll();
        return m_output;
    }

    const QString& errorString() const { return m_errorString; }

private:
    quint16 m_port;
    QTemporaryDir m_dir;
    QProcess m_direwolf;
    QByteArray m_output;
    QString m_errorString;
};

} // namespace vantorel::testsupport
