// SPDX-License-Identifier: GPL-3.0-or-later
// One output of the headless decoder: standard output, or a file that replaces
// its target only once it is complete.
//
// Writes are collected in a large block and handed on a block at a time, so a
// hex dump of millions of lines costs a few hundred system calls. The first
// failure is kept; finish() reports it.
//
// Standard output, a FIFO and a terminal are read by another program. When that
// reader goes away (the pipe's write fails with EPIPE; SIGPIPE is ignored) only
// this output ends: what comes later is counted, not written, and the rest of
// the run goes on. In a live session (Delivery::Queued) the bytes for such a
// reader go through a QueuedWriter, so that a reader that stalls never stops
// the session; what it could not take is counted too.
#pragma once

#include "export/atomic_file.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace vantorel::decoder {

class QueuedWriter;

class OutputStream final {
public:
    enum class Delivery {
        // write() waits for the reader, as a file run does: nothing is lost.
        Waiting,
        // Never waits: for a live session.
        Queued,
    };

    // Standard output.
    OutputStream();
    // A file at path, through a temporary file beside it.
    explicit OutputStream(const std::string& path);
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
    OutputStream(OutputStream&&) = delete;
    OutputStream& operator=(OutputStream&&) = delete;

    // Prepares the output; for a file, creates the temporary file. False with
    // errorString() when the output cannot be written at all.
    bool open(Delivery delivery = Delivery::Waiting);

    void write(std::string_view bytes) {
        if (bytes.size() > BlockSize - m_used) {
            flushBlock();
            if (bytes.size() > BlockSize) {
                writeOut(bytes);
                return;
            }
        }
        std::memcpy(m_block.get() + m_used, bytes.data(), bytes.size());
        m_used += bytes.size();
    }
    // The bytes and a line feed.
    void writeLine(std::string_view bytes) {
        if (bytes.size() >= BlockSize - m_used) {
            flushBlock();
            if (bytes.size() >= BlockSize) {
                writeOut(bytes);
                writeOut("\n");
                return;
            }
        }
        std::memcpy(m_block.get() + m_used, bytes.data(), bytes.size());
        m_used += bytes.size();
        m_block[m_used++] = '\n';
    }

    // Hands on what is collected so far, for output that is followed live.
    void flush() { flushBlock(); }
    // Writes out what is left, waiting for a queued reader no later than
    // deadline; a file then replaces its target. False when anything went
    // wrong since open(): errorString(), or lines not written. Later calls
    // only flush.
    bool finish(std::chrono::steady_clock::time_point deadline =
                    std::chrono::steady_clock::time_point::max());

    // "standard output" or the path, for messages.
    const std::string& name() const { return m_name; }
    bool isStandardOutput() const { return !m_file; }
    // A failure other than the reader going away; empty when none.
    const std::string& errorString() const { return m_errorString; }
    // The program reading this output went away.
    bool readerGone() const { return m_readerGone || (m_queue && queueReaderGone()); }
    // Lines written to this output that did not reach it: after its reader went
    // away, or dropped while a queued reader did not keep up.
    std::int64_t linesNotWritten() const;
    // Of those, the lines still waiting for a queued reader when finish() gave
    // up on it.
    std::int64_t linesLeftAtEnd() const;

private:
    static constexpr std::size_t BlockSize = std::size_t{1} << 20;

    void flushBlock();
    void writeOut(std::string_view bytes);
    void writeToStandardOutput(std::string_view bytes);
    bool queueReaderGone() const;
    // What finish() learns from the queue once it is done.
    void takeQueueEnd();

    std::string m_name;
    std::unique_ptr<exports::AtomicFile> m_file;
    std::unique_ptr<QueuedWriter> m_queue;
    std::unique_ptr<char[]> m_block;
    std::size_t m_used = 0;
    std::string m_errorString;
    std::int64_t m_linesNotWritten = 0;
    bool m_readerGone = false;
    bool m_finished = false;
};

} // namespace vantorel::decoder
