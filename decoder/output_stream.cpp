// SPDX-License-Identifier: GPL-3.0-or-later
#include "output_stream.h"

#include "queued_writer.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace vantorel::decoder {
namespace {

// What a queued reader may fall behind by before lines are dropped: some
// seconds of the fastest burst a TNC delivers, a few of a pass's hex dump.
constexpr std::size_t QueueCapacity = std::size_t{32} << 20;

} // namespace

// With no AtomicFile, writes go to STDOUT_FILENO, either directly or through a queue set up by
// open().
OutputStream::OutputStream()
    : m_name("standard output") {
}

OutputStream::OutputStream(const std::string& path)
    : m_name(path)
    , m_file(std::make_unique<exports::AtomicFile>(path)) {
}

OutputStream::~OutputStream() = default;

bool OutputStream::open(Delivery delivery) {
    // The block is left uninitialized; only its first m_used bytes are meaningful. It is allocated
    // here, so write() and writeLine() need open() to have been called first.
    m_block = std::make_unique_for_overwrite<char[]>(BlockSize);
    m_used = 0;
    if (m_file && !m_file->open()) {
        m_errorString = m_file->errorString();
        return false;
    }
    // Under Queued, a file whose directDescriptor is negative keeps being written in this thread,
    // while standard output always gets a queue.
    if (delivery == Delivery::Queued) {
        // A regular file is no reader that could stall: it stays in this thread.
        const int fd = m_file ? m_file->directDescriptor() : STDOUT_FILENO;
        if (fd >= 0) {
            m_queue = std::make_unique<QueuedWriter>(fd, QueueCapacity);
        }
    }
    return true;
}

void OutputStream::flushBlock() {
    writeOut(std::string_view(m_block.get(), m_used));
    m_used = 0;
}

// The checks run in order. A queue takes every byte and keeps its own failure state; otherwise,
// once the reader is gone, bytes only add to the line count; after the first error, nothing more
// is written.
void OutputStream::writeOut(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    if (m_queue) {
        m_queue->write(bytes);
        return;
    }
    if (m_readerGone) {
        m_linesNotWritten += QueuedWriter::linesIn(bytes);
        return;
    }
    if (!m_errorString.empty()) {
        return;
    }
    if (!m_file) {
        writeToStandardOutput(bytes);
        return;
    }
    m_file->write(bytes);
    if (m_file->failed()) {
        m_errorString = m_file->errorString();
    }
}

void OutputStream::writeToStandardOutput(std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take only part of the bytes, so the loop retries the rest; EINTR retries the
        // same bytes.
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        // EPIPE does not set m_errorString. It marks the reader gone and counts the unwritten
        // lines (three line feeds left add 3), and from then on writeOut only counts.
        if (errno == EPIPE) {
            m_readerGone = true;
            m_linesNotWritten += QueuedWriter::linesIn(bytes);
        } else {
            m_errorString = std::generic_category().message(errno);
        }
        return;
    }
}

bool OutputStream::finish(std::chrono::steady_clock::time_point deadline) {
    // The block is flushed before the m_finished check, so a second finish still hands on what was
    // written in between.
    flushBlock();
    if (m_finished) {
        return m_errorString.empty() && linesNotWritten() == 0;
    }
    m_finished = true;
    if (m_queue) {
        m_queue->finish(deadline);
        takeQueueEnd();
    }
    // Commit runs only when nothing failed; discard is called whether or not commit ran.
    if (m_file) {
        // A named FIFO whose reader went away failed as any write would.
        if (m_readerGone && m_errorString.empty()) {
            m_errorString = std::generic_category().message(EPIPE);
        }
        if (m_errorString.empty()) {
            m_file->commit();
        }
        if (m_file->failed() && m_errorString.empty()) {
            m_errorString = m_file->errorString();
        }
        m_file->discard();
    }
    return m_errorString.empty() && linesNotWritten() == 0;
}

void OutputStream::takeQueueEnd() {
    // Once the queue has finished, its state is final. Its error is taken only when none is
    // already kept, so the first failure wins.
    m_readerGone = m_queue->readerGone();
    if (m_errorString.empty()) {
        m_errorString = m_queue->errorString();
    }
}

bool OutputStream::queueReaderGone() const {
    return m_queue->readerGone();
}

std::int64_t OutputStream::linesNotWritten() const {
    // With a queue, writeOut hands every byte to it and never increments m_linesNotWritten, so the
    // queue's dropped count is the whole answer.
    return m_queue ? m_queue->droppedLines() : m_linesNotWritten;
}

std::int64_t OutputStream::linesLeftAtEnd() const {
    return m_queue ? m_queue->linesLeftAtEnd() : 0;
}

} // namespace vantorel::decoder
