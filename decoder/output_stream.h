// SPDX-License-Identifier: GPL-3.0-or-later
// One output of the headless decoder: standard output, or a file that replaces
// its target only once it is complete.
//
// Writes are collected in a large block and handed on a block at a time, so a
// hex dump of millions of lines costs a few hundred system calls. The first
// failure is kept; finish() reports it.
#pragma once

#include "export/atomic_file.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace vantorel::decoder {

class OutputStream final {
public:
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
    bool open();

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
    // Writes out what is left; a file then replaces its target. False with
    // errorString() when anything went wrong since open(). Later calls only flush.
    bool finish();

    // "standard output" or the path, for messages.
    const std::string& name() const { return m_name; }
    const std::string& errorString() const { return m_errorString; }

private:
    static constexpr std::size_t BlockSize = std::size_t{1} << 20;

    void flushBlock();
    void writeOut(std::string_view bytes);

    std::string m_name;
    std::unique_ptr<exports::AtomicFile> m_file;
    std::unique_ptr<char[]> m_block;
    std::size_t m_used = 0;
    std::string m_errorString;
    bool m_finished = false;
};

} // namespace vantorel::decoder
