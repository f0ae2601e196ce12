// SPDX-License-Identifier: GPL-3.0-or-later
#include "output_conflict.h"

#include "export/atomic_file.h"
#include "messages.h"

#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vantorel::decoder {
namespace {

// An identity is either an existing file, compared by device and inode, or a file still to be
// created, compared by its resolved future path. Identities of different kinds never match.
struct FileIdentity {
    // An existing file: its device and inode.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool characterDevice = false;
    // A file still to be created: its path with the directory resolved.
    std::string futurePath;

    // A character device never matches, not even itself, so /dev/null may be named by several
    // outputs. An empty futurePath (an unresolvable destination) never matches either, so an
    // unknown destination raises no conflict.
    bool sameAs(const FileIdentity& other) const {
        if (exists != other.exists) {
            return false;
        }
        if (exists) {
            return device == other.device && inode == other.inode && !characterDevice;
        }
        return !futurePath.empty() && futurePath == other.futurePath;
    }
};

std::string resolvedDirectory(const std::string& directory) {
    // realpath allocates its result with malloc, hence free as the deleter. The result is empty
    // when the directory does not exist or cannot be resolved.
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(directory.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// A file still to be created at output: where it will be, a link there
// followed to the name it leads to, as the output is written there.
FileIdentity futureIdentityOf(const std::string& output) {
    FileIdentity identity;
    std::string path;
    int linkError = 0;
    // When followLinks fails, the identity stays empty and compares equal to nothing.
    if (!exports::followLinks(output, path, linkError)) {
        return identity;
    }
    // The path is split at its last slash: "out/a.csv" gives "out" and "a.csv", "/a.csv" gives "/"
    // and "a.csv", and "a.csv" gives "." and "a.csv".
    const std::size_t slash = path.rfind('/');
    const std::string directory =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string resolved = resolvedDirectory(directory);
    // An empty name (a trailing slash), "." or ".." names no file to create, so futurePath stays
    // empty.
    if (!resolved.empty() && !name.empty() && name != "." && name != "..") {
        identity.futurePath = resolved + "/" + name;
    }
    return identity;
}

// For "-", standardStream is the descriptor that is fstat'ed: STDIN_FILENO for inputs,
// STDOUT_FILENO for outputs. "-" never falls back to a future path.
FileIdentity identityOf(const std::string& path, int standardStream) {
    FileIdentity identity;
    struct stat status {};
    const bool found =
        path == "-" ? ::fstat(standardStream, &status) == 0 : ::stat(path.c_str(), &status) == 0;
    if (found) {
        identity.exists = true;
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
        identity.characterDevice = S_ISCHR(status.st_mode);
        return identity;
    }
    if (path == "-") {
        return identity; // a closed stream: nothing to compare
    }
    return futureIdentityOf(path);
}

} // namespace

std::string findOutputConflict(const DecodeOptions& options) {
    // An unset optional compares unequal to "-", so this fires only when both options are given as
    // "-".
    if (options.csvPath == "-" && options.jsonPath == "-") {
        return "--csv and --json cannot both write to standard output";
    }
    std::vector<std::pair<std::string, std::string>> outputs; // option, path
    if (options.recordPath) {
        outputs.emplace_back("--record", *options.recordPath);
    }
    if (options.csvPath && *options.csvPath != "-") {
        outputs.emplace_back("--csv", *options.csvPath);
    }
    if (options.jsonPath && *options.jsonPath != "-") {
        outputs.emplace_back("--json", *options.jsonPath);
    }
    if (outputs.empty()) {
        return {};
    }

    // A missing input gets a future identity, so an output naming that same missing path is still
    // reported.
    std::vector<FileIdentity> inputs;
    inputs.reserve(options.files.size());
    for (const std::string& file : options.files) {
        inputs.push_back(identityOf(file, STDIN_FILENO));
    }
    // Standard output redirected to a file is an output like the others.
    const bool standardOutputUsed =
        options.hexDump || options.csvPath == "-" || options.jsonPath == "-";
    // When nothing goes to standard output, its identity stays empty and matches nothing.
    const FileIdentity standardOutput =
        standardOutputUsed ? identityOf("-", STDOUT_FILENO) : FileIdentity();
    std::vector<FileIdentity> outputIdentities;
    // Each output is checked against the inputs, then the earlier outputs, then standard output,
    // and the first conflict found is returned. An output is pushed only after it passes all three
    // checks, so outputIdentities[i] always belongs to outputs[i].
    for (const auto& [option, path] : outputs) {
        const FileIdentity output = identityOf(path, STDOUT_FILENO);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (output.sameAs(inputs[i])) {
                const std::string& input = options.files[i];
                return option + " " + quoted(path) + " is the input " +
                       (input == "-" ? std::string("standard input") : quoted(input)) +
                       ": it would be overwritten";
            }
        }
        for (std::size_t i = 0; i < outputIdentities.size(); ++i) {
            if (output.sameAs(outputIdentities[i])) {
                // outputs[i] is the earlier one in the fixed order --record, --csv, --json, so
                // that option is named first.
                return outputs[i].first + " and " + option + " name the same file " + quoted(path);
            }
        }
        if (output.sameAs(standardOutput)) {
            return option + " " + quoted(path) +
                   " is standard output as well: one would overwrite the other";
        }
        outputIdentities.push_back(output);
    }
    return {};
}

} // namespace vantorel::decoder
