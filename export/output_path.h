// SPDX-License-Identifier: GPL-3.0-or-later
// The name of an export file, derived from the path of the KISS file read last:
// the extension replaces everything from the first "." of the file name, so
// "/data/pass1.2015.kss" gives "/data/pass1.csv". Directories are never cut: a
// "." in a directory name ("/data/run.2/pass1.kss", "./pass.kss") stays where it
// is, and the output always lies beside the input. A file name without "." gets
// the extension appended.
#pragma once

#include <string>
#include <string_view>

namespace vantorel::exports {

// extension includes its dot: ".csv", ".tlm".
std::string outputPath(std::string_view inputPath, std::string_view extension);

} // namespace vantorel::exports
