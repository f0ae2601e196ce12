// SPDX-License-Identifier: GPL-3.0-or-later
// A progress bar on standard error for a long import: shown only on a
// terminal, only once the run has taken a second, redrawn at most ten times a
// second, and wiped before anything else is written there.
//
//   [#################-------------]  57%  3/5 files
#pragma once

#include <chrono>
#include <cstdint>

namespace vantorel::archiver {

class ProgressBar final {
public:
    // totalBytes: of every file the run reads.
    ProgressBar(std::int64_t totalBytes, int files);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    ProgressBar(ProgressBar&&) = delete;
    ProgressBar& operator=(ProgressBar&&) = delete;

    // bytesDone of every file so far; fileNumber from 1.
    void update(std::int64_t bytesDone, int fileNumber);
    // Wipes the bar, so a line can be written on standard error or output.
    void clear();

private:
    using Clock = std::chrono::steady_clock;

    bool m_enabled;
    std::int64_t m_totalBytes;
    int m_files;
    Clock::time_point m_start;
    Clock::time_point m_lastDraw;
    bool m_shown = false;
};

} // namespace vantorel::archiver
