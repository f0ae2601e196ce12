// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoder_run.h"

#include "export/csv_writer.h"
#include "json_lines_writer.h"
#include "messages.h"
#include "queued_writer.h"

#include <algorithm>
#include <unistd.h>

namespace vantorel::decoder {
namespace {

// Room for a session's worth of connection states on a stalled standard error.
constexpr std::size_t ErrorQueueCapacity = std::size_t{1} << 20;
// How long the end of a run waits for a stalled reader before it drops the
// rest: a live session ends within a second of its signal.
constexpr std::chrono::milliseconds StandardErrorWait{200};

// Standard output keeps its name bare, while a file's path is quoted in every message.
std::string nameOf(const OutputStream& stream) {
    return stream.isStandardOutput() ? stream.name() : quoted(stream.name());
}

// Gives "1 line" for one and, for example, "3 lines" for three.
std::string linesText(std::int64_t lines) {
    return std::to_string(lines) + (lines == 1 ? " line" : " lines");
}

} // namespace

DecoderRun::DecoderRun(const DecodeOptions& options, Kind kind)
    : m_options(options)
    , m_kind(kind) {
    // m_standard always points at the shared standard output, so handOn can tell its loss like a
    // file's.
    m_standard.stream = &m_standardOutput;
}

// A live run that was never finished still gives its queued standard error 200 ms to drain, then
// unhooks the queue so that later messages do not go to a queue about to be destroyed.
DecoderRun::~DecoderRun() {
    if (m_errorQueue) {
        m_errorQueue->finish(std::chrono::steady_clock::now() + StandardErrorWait);
        queueStandardError(nullptr);
    }
}

bool DecoderRun::open() {
    // A live session queues every output so that a slow reader never holds up reception; a file
    // run waits for its readers.
    const auto delivery =
        m_kind == Kind::Live ? OutputStream::Delivery::Queued : OutputStream::Delivery::Waiting;
    m_standardOutput.open(delivery);
    openOutput(m_csv, m_options.csvPath, delivery);
    openOutput(m_json, m_options.jsonPath, delivery);
    if (m_json.stream != nullptr) {
        m_jsonLines = std::make_unique<JsonLinesWriter>(*m_json.stream);
    }
    m_listener.emplace(m_store, m_options.hexDump ? &m_standardOutput : nullptr, m_jsonLines.get());
    m_reader.emplace(m_store, *m_listener);
    // Reading stops on a vanished reader only when no CSV or JSON file needs completing; "--csv -"
    // leaves file null, so it still counts as standard output only.
    if (m_kind == Kind::Files && m_csv.file == nullptr && m_json.file == nullptr) {
        m_listener->stopWhenReaderGone(&m_standardOutput);
    }
    if (m_kind == Kind::Live) {
        // Standard error gets a 1 MiB queue, so a stalled standard error never blocks the session.
        m_errorQueue = std::make_unique<QueuedWriter>(STDERR_FILENO, ErrorQueueCapacity);
        queueStandardError(m_errorQueue.get());
    }
    return m_allWell;
}

void DecoderRun::openOutput(Output& output, const std::optional<std::string>& path,
                            OutputStream::Delivery delivery) {
    if (!path) {
        return;
    }
    // "-" shares the one standard output stream and leaves file null, so finish completes it once,
    // as standard output.
    if (*path == "-") {
        output.stream = &m_standardOutput;
        return;
    }
    auto file = std::make_unique<OutputStream>(*path);
    // On failure the stream stays null, so this output is skipped from then on, and open returns
    // false.
    if (!file->open(delivery)) {
        writeError("cannot write " + quoted(*path) + ": " + file->errorString());
        m_allWell = false;
        return;
    }
    output.file = std::move(file);
    output.stream = output.file.get();
}

void DecoderRun::handOn() {
    m_standardOutput.flush();
    tellLoss(m_standard);
    if (m_json.file) {
        m_json.file->flush();
        tellLoss(m_json);
    }
}

void DecoderRun::tellLoss(Output& output) {
    const OutputStream& stream = *output.stream;
    // Each output tells its loss at most once, however often handOn runs.
    if (output.lossTold) {
        return;
    }
    // The writing thread marks the reader gone and drops what it held in one
    // step, and neither goes back: counted first, lines dropped because the
    // reader went away are never taken for lines it was too slow to take.
    const std::int64_t linesNotWritten = stream.linesNotWritten();
    if (stream.readerGone()) {
        output.lossTold = true;
        writeError(nameOf(stream) + " was closed by its reader; reception and recording go on");
    } else if (linesNotWritten > 0) {
        output.lossTold = true;
        writeError(nameOf(stream) +
                   " is not read fast enough: lines are dropped; reception and recording go on");
    }
}

int DecoderRun::finish(std::string_view report, Deadline deadline) {
    // A second call writes nothing more and returns the same status.
    if (m_finished) {
        return m_allWell ? 0 : 1;
    }
    m_finished = true;
    // The CSV is built whole from the store at the end, while JSON lines were written record by
    // record.
    if (m_csv.stream != nullptr) {
        m_csv.stream->write(exports::csvText(m_store, '.'));
    }
    for (Output* output : {&m_csv, &m_json}) {
        if (output->file && !finishOutput(*output->file, deadline)) {
            m_allWell = false;
        }
    }
    // Standard output is completed last and only once, which also covers any output named "-".
    if (!finishOutput(m_standardOutput, deadline)) {
        m_allWell = false;
    }
    writeText(stderr, countsSummary(m_store) + std::string(report));
    if (m_errorQueue) {
        const Deadline now = std::chrono::steady_clock::now();
        // With no deadline the queue waits as long as it takes; otherwise it waits 200 ms past the
        // later of deadline and now, so a deadline already passed still leaves now plus 200 ms.
        m_errorQueue->finish(
            deadline == Deadline::max() ? deadline : std::max(deadline, now) + StandardErrorWait);
        queueStandardError(nullptr);
        m_errorQueue.reset();
    }
    return m_allWell ? 0 : 1;
}

bool DecoderRun::finishOutput(OutputStream& stream, Deadline deadline) {
    if (stream.finish(deadline)) {
        return true;
    }
    const std::string name = nameOf(stream);
    // Causes are tried in order: a write error, a reader gone that ended the reading, a reader
    // gone, then a reader that was too slow.
    if (!stream.errorString().empty()) {
        writeError("cannot write " + name + ": " + stream.errorString());
    } else if (stream.readerGone() && m_listener->stopRequested()) {
        writeError(name + " was closed by its reader; reading stopped, as nothing else was left "
                          "to write");
    } else if (stream.readerGone()) {
        writeError(name + " was closed by its reader; " + linesText(stream.linesNotWritten()) +
                   " not written");
    } else {
        std::string text = name + " could not take " + linesText(stream.linesNotWritten()) +
                           ": its reader did not keep up";
        // For example, 12 lines still queued gives "(12 of them still waiting when the session
        // ended)".
        if (const std::int64_t left = stream.linesLeftAtEnd(); left > 0) {
            text += " (" + std::to_string(left) + " of them still waiting when the session ended)";
        }
        writeError(text);
    }
    return false;
}

} // namespace vantorel::decoder
