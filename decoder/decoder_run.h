// SPDX-License-Identifier: GPL-3.0-or-later
// One run of the headless decoder, for files and live sessions alike: the
// outputs set up from the options, the store, reader and listener that fill
// them, and the end of the run that completes them and tells what happened.
//
// A file run feeds the reader file after file and then calls finish(). A live
// session's reception feeds the same reader as frames arrive, calls handOn()
// after each burst and finish() once it has stopped. Plain C++: the file run
// that uses it loads no Qt.
//
// What the outputs could not take is told on standard error and makes the exit
// status 1: an output that cannot be written ("cannot write 'x.csv': ..."), a
// reader of standard output (or of a FIFO) that went away, lines a live
// session dropped because the reader did not keep up. In a file run whose only
// output is standard output, a reader that went away also ends the reading:
// there is nothing left to write, and a pipe such as "nc ... | vantorel-decode
// --hexdump - | head" must end.
#pragma once

#include "command_line.h"
#include "core/kiss_reader.h"
#include "core/telemetry_store.h"
#include "decoder_listener.h"
#include "output_stream.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

namespace vantorel::decoder {

class JsonLinesWriter;
class QueuedWriter;

class DecoderRun final {
public:
    enum class Kind {
        // Logs read to their end: every output waits for its reader.
        Files,
        // A live session: no output ever makes the reception wait.
        Live,
    };

    using Deadline = std::chrono::steady_clock::time_point;

    DecoderRun(const DecodeOptions& options, Kind kind);
    // A run that was not finished discards its unfinished output files.
    ~DecoderRun();
    DecoderRun(const DecoderRun&) = delete;
    DecoderRun& operator=(const DecoderRun&) = delete;
    DecoderRun(DecoderRun&&) = delete;
    DecoderRun& operator=(DecoderRun&&) = delete;

    // Opens every output asked for; one that cannot be written is told on
    // standard error, and the others are opened all the same. False when any
    // failed. The reader exists from here on.
    bool open();

    core::TelemetryStore& store() { return m_store; }
    core::KissReader& reader() { return *m_reader; }
    DecoderListener& listener() { return *m_listener; }

    // A failure told already (a file that could not be read, the recording):
    // the exit status is 1.
    void noteFailure() { m_allWell = false; }

    // For a live session, after every burst and now and then: hands on what
    // came, and tells once when the reader of an output went away or fell
    // behind.
    void handOn();

    // The end of the run: writes the CSV where one was asked for, completes
    // the outputs (standard output last; a live session waits for its readers
    // no later than deadline), tells what did not reach them, and then the
    // record counts followed by report. Returns the exit status: 0, or 1 after
    // any failure.
    int finish(std::string_view report = {}, Deadline deadline = Deadline::max());

private:
    struct Output {
        // The stream written: standard output or file's.
        OutputStream* stream = nullptr;
        std::unique_ptr<OutputStream> file;
        // Told already that its reader went away or fell behind.
        bool lossTold = false;
    };

    void openOutput(Output& output, const std::optional<std::string>& path,
                    OutputStream::Delivery delivery);
    // Tells, once, a loss of output that a live session goes on despite.
    void tellLoss(Output& output);
    // Completes one output; false, told on standard error, when it lost anything.
    bool finishOutput(OutputStream& stream, Deadline deadline);

    const DecodeOptions& m_options;
    Kind m_kind;
    OutputStream m_standardOutput;
    Output m_standard;
    Output m_csv;
    Output m_json;
    std::unique_ptr<JsonLinesWriter> m_jsonLines;
    core::TelemetryStore m_store;
    std::optional<DecoderListener> m_listener;
    std::optional<core::KissReader> m_reader;
    // A live session's standard error.
    std::unique_ptr<QueuedWriter> m_errorQueue;
    bool m_allWell = true;
    bool m_finished = false;
};

} // namespace vantorel::decoder
