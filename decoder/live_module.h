// SPDX-License-Identifier: GPL-3.0-or-later
// Finds and loads the live reception module, relative to the program itself:
// beside it in the build tree, or in the library folder of the installation
// (<prefix>/lib/<multiarch>/vantorel beside <prefix>/bin).
#pragma once

#include "command_line.h"

#include <string>

namespace vantorel::decoder {

// The module file this program loads.
std::string liveModulePath();

// Loads the module and runs the session in it; the exit status, 1 (with a
// message) when the module cannot be loaded.
int runLiveSession(const DecodeOptions& options, int argc, char** argv);

} // namespace vantorel::decoder
