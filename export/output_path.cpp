// SPDX-License-Identifier: GPL-3.0-or-later
#include "output_path.h"

namespace vantorel::exports {

std::string outputPath(std::string_view inputPath, std::string_view extension) {
    const std::size_t lastSlash = inputPath.rfind('/');
    const std::size_t nameStart = lastSlash == std::string_view::npos ? 0 : lastSlash + 1;
    // The dot is searched in the file name only; when it has none, npos makes substr keep the
    // whole path, so "pass1" gives "pass1.csv".
    const std::size_t dot = inputPath.find('.', nameStart);
    std::string result(inputPath.substr(0, dot));
    result += extension;
    return result;
}

} // namespace vantorel::exports
