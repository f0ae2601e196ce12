// SPDX-License-Identifier: GPL-3.0-or-later
// The entry point of the live reception module (vantorel-decode-live.so).
//
// Receiving live takes Qt (its event loop, network and serial port), and
// loading Qt costs a process a few milliseconds at every start. The decoder
// therefore keeps the reception in a module of its own, which it loads only
// for --kiss-tcp and --kiss-serial: a run on files maps no Qt at all.
//
// The module is built from the same sources as the program, with the same
// compiler, so the options cross over as the C++ struct they are.
#pragma once

#include "command_line.h"

namespace vantorel::decoder {

// options.liveSource is set; argc and argv are the program's. Returns the exit
// status.
using LiveSessionFunction = int (*)(const DecodeOptions* options, int argc, char** argv);

inline constexpr const char* LiveSessionSymbol = "vantorelDecodeLive";
inline constexpr const char* LiveModuleFileName = "vantorel-decode-live.so";

} // namespace vantorel::decoder

extern "C" int vantorelDecodeLive(const vantorel::decoder::DecodeOptions* options, int argc,
                                  char** argv);
