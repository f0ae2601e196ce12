// SPDX-License-Identifier: GPL-3.0-or-later
// Outputs that would destroy an input or each other, found before anything is
// read, written or connected.
//
// The outputs are --csv, --json, a live session's --record, and standard
// output when anything goes to it (redirected to a file, it is one). An output
// is the same file as an input when both resolve to one device and inode:
// "./pass.kss", a hard link or a symbolic link to pass.kss all name pass.kss.
// Two outputs that name one file would leave only the later one: a CSV written
// at the end of a session over its recording would destroy the pass. Outputs
// that do not exist yet are compared by the path they will be written at: a
// symbolic link followed, the directory resolved. Character devices
// (/dev/null, a terminal) are never replaced and may be named any number of
// times.
#pragma once

#include "command_line.h"

#include <string>

namespace vantorel::decoder {

// What is wrong, as a usage error; empty when the outputs are safe. An input
// "-" is standard input, an output "-" standard output, which only one of
// --csv and --json may use.
std::string findOutputConflict(const DecodeOptions& options);

} // namespace vantorel::decoder
