// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes for a descriptor (standard output, standard error, a FIFO), written by
// a thread of their own, so that whoever hands them on never waits for the
// reader at the other end.
//
// A live session must go on recording whatever its pipes do: a reader that
// stalls (a pager at rest, a terminal stopped with Ctrl+S) would otherwise stop
// the event loop in write(), and with it the connection and the recording.
// Here the bytes are queued up to a capacity; what does not fit is dropped a
// whole piece at a time, and its lines counted, so a reader that catches up
// again gets whole lines. A reader that goes away (EPIPE) ends the writing;
// what came after is counted as not written.
//
// finish() waits for the queue to empty, but never past its deadline; what is
// then left counts as not written, and a stalled reader may have got the last
// of its lines cut short. A pipe, FIFO or terminal is written without blocking
// (see ownDescriptor), so the thread then ends at once; one blocked in a write
// to anything else is left behind, and ends with the process.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace vantorel::decoder {

class QueuedWriter final {
public:
    // Writes to what fd writes to, through a descriptor of its own: the caller
    // may close fd when it likes. capacity bounds the bytes queued and in hand.
    QueuedWriter(int fd, std::size_t capacity);
    // Ends the thread the way finish() with a deadline already past would.
    ~QueuedWriter();
    QueuedWriter(const QueuedWriter&) = delete;
    QueuedWriter& operator=(const QueuedWriter&) = delete;
    QueuedWriter(QueuedWriter&&) = delete;
    QueuedWriter& operator=(QueuedWriter&&) = delete;

    // Queues bytes that end at a line's end. False when they were dropped:
    // the queue is full, the reader went away or a write failed.
    bool write(std::string_view bytes);

    // Waits until everything queued is written, the writing ended, or the
    // deadline passed; whatever is then still queued counts as dropped. True
    // when everything ever queued was written. Later writes are dropped.
    bool finish(std::chrono::steady_clock::time_point deadline);

    // The reader at the other end went away (EPIPE).
    bool readerGone() const;
    // Lines dropped so far: while the queue was full, after the reader went
    // away or a write failed, and those left when finish() gave up.
    std::int64_t droppedLines() const;
    // Of those, the lines finish() found still queued at its deadline.
    std::int64_t linesLeftAtEnd() const;
    // The lines of bytes, as what did not reach a reader is counted: its line
    // feeds, so that a line cut short counts as not written.
    static std::int64_t linesIn(std::string_view bytes);

    // Why a write failed ("No space left on device"); empty when none did,
    // and for a reader that went away.
    std::string errorString() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

} // namespace vantorel::decoder
