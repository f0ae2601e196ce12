// SPDX-License-Identifier: GPL-3.0-or-later
// What one write brings to one minute of the archive, gathered in memory as
// the frames go in: the summaries of its new records (the finest rollup
// blocks), and the frames and receptions that passes count. Coarser rollup
// blocks and passes are made from these when the write commits, so a frame
// costs one look-up here, whatever the number of levels.
#pragma once

#include "record_summary.h"

#include <cstdint>
#include <map>

namespace vantorel::archive {

struct BlockDraft {
    KindSummaries records = emptyKindSummaries();
    // New transmissions (records or not), and receptions by the writer's
    // station (of new and of already archived transmissions).
    std::int64_t newFrames = 0;
    std::int64_t receptions = 0;
    // Times of every frame this write touched in the minute.
    std::int64_t firstTime = 0;
    std::int64_t lastTime = 0;

    void touch(std::int64_t timeMs) {
        if ((newFrames == 0 && receptions == 0) || timeMs < firstTime) {
            firstTime = timeMs;
        }
        if ((newFrames == 0 && receptions == 0) || timeMs > lastTime) {
            lastTime = timeMs;
        }
    }
};

// By the start of the minute.
using BlockDrafts = std::map<std::int64_t, BlockDraft>;

} // namespace vantorel::archive
