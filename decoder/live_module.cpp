// SPDX-License-Identifier: GPL-3.0-or-later
#include "live_module.h"

#include "live_session.h"
#include "messages.h"

#include <dlfcn.h>
#include <filesystem>
#include <string_view>
#include <unistd.h>

#ifndef VANTOREL_LIVE_MODULE_DIR
#error "VANTOREL_LIVE_MODULE_DIR: the module's folder relative to the installed program's"
#endif

namespace vantorel::decoder {
namespace {

// The folder of the running program, with a trailing "/"; empty when unknown.
std::string programFolder() {
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        return {};
    }
    path.resize(static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

int cannotLoad(const std::string& path) {
    const char* error = ::dlerror();
    writeError("cannot load the live reception module " + decoder::quoted(path) + ": " +
               (error != nullptr ? error : "no entry point"));
    return 1;
}

} // namespace

std::string liveModulePath() {
    const std::string folder = programFolder();
    // The build tree keeps the module beside the program.
    std::string path = folder + LiveModuleFileName;
    if (::access(path.c_str(), F_OK) == 0) {
        return path;
    }
    // Named without "bin/..", as the user would name it.
    const std::filesystem::path installed =
        std::filesystem::path(folder + VANTOREL_LIVE_MODULE_DIR) / LiveModuleFileName;
    return installed.lexically_normal().string();
}

int runLiveSession(const DecodeOptions& options, int argc, char** argv) {
    const std::string path = liveModulePath();
    // Never unloaded: Qt's own ending runs at exit.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        return cannotLoad(path);
    }
    const auto session = reinterpret_cast<LiveSessionFunction>(::dlsym(module, LiveSessionSymbol));
    if (session == nullptr) {
        return cannotLoad(path);
    }
    return session(&options, argc, argv);
}

} // namespace vantorel::decoder
