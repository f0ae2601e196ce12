// SPDX-License-Identifier: GPL-3.0-or-later
// Brings the rollup table up to date with one write's block drafts: at every
// level, each block the write touched is merged with the block already
// archived (read once per run of neighbouring blocks) and written back, new
// blocks by the bulk path, changed ones through a temporary table in one
// statement, so a write costs a few statements whatever its size.
#pragma once

#include "block_draft.h"
#include "database.h"

#include <string>

namespace vantorel::archive {

// Inside the caller's write transaction; false with error on a failure. The
// drafts' record summaries are taken (moved out), not copied: write the
// passes, which read them, first.
bool writeRollups(Database& db, BlockDrafts& drafts, std::string& error);

} // namespace vantorel::archive
