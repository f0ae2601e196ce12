// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive_location.h"

#include <cstdlib>
#include <vector>

namespace vantorel::archive {
namespace {

// Either scheme marks a PostgreSQL location. Neither is a prefix of the other, so the order of the
// list does not change which one matches.
constexpr std::string_view UriPrefixes[] = {"postgresql://", "postgres://"};

// Returns the scheme that text starts with, or an empty view for a path. Callers use its size to
// skip the scheme and its emptiness to tell the kind.
std::string_view uriPrefix(std::string_view text) {
    for (const std::string_view prefix : UriPrefixes) {
        if (text.starts_with(prefix)) {
            return prefix;
        }
    }
    return {};
}

// The parts of a URI that may carry a password: the user part before the
// authority's "@" (with '@' in a user or password written %40, the last "@"
// ends it), and the parameters after "?".
struct UriParts {
    std::string_view prefix;
    std::string_view user; // "user" or "user:password", without the "@"
    bool hasUser = false;
    std::string_view hostAndPath;
    std::string_view parameters; // after "?", without it
    bool hasParameters = false;
};

UriParts splitUri(std::string_view text) {
    UriParts parts;
    parts.prefix = uriPrefix(text);
    std::string_view rest = text.substr(parts.prefix.size());
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        parts.parameters = rest.substr(question + 1);
        parts.hasParameters = true;
        rest = rest.substr(0, question);
    }
    const std::size_t authorityEnd = rest.find('/');
    const std::string_view authority = rest.substr(0, authorityEnd);
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        parts.user = authority.substr(0, at);
        parts.hasUser = true;
        rest = rest.substr(at + 1);
    }
    parts.hostAndPath = rest;
    return parts;
}

// Splits on '&' and keeps the empty pieces between two '&': "a&&b" gives "a", "", "b". A trailing
// '&' adds no piece, and empty text gives none.
std::vector<std::string_view> parametersOf(std::string_view text) {
    std::vector<std::string_view> parameters;
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        parameters.push_back(text.substr(0, amp));
        if (amp == std::string_view::npos) {
            break;
        }
        text = text.substr(amp + 1);
    }
    return parameters;
}

// Only the name before '=' is compared, and case counts. "password" and "password=" match, while
// "passwords=1" and "Password=x" do not.
bool isPasswordParameter(std::string_view parameter) {
    return parameter.substr(0, parameter.find('=')) == "password";
}

} // namespace

// The kind is fixed here by the scheme alone. A location made from text is never the default, so
// its folders are never made.
std::optional<ArchiveLocation> ArchiveLocation::fromText(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const Kind kind = uriPrefix(text).empty() ? Kind::SqliteFile : Kind::Postgres;
    return ArchiveLocation(kind, std::string(text), false);
}

// A relative or empty XDG_DATA_HOME is passed over in favour of HOME, which only has to be
// non-empty. HOME=/home/u gives /home/u/.local/share/vantorel/archive.sqlite.
std::optional<ArchiveLocation> ArchiveLocation::defaultLocation() {
    constexpr std::string_view Tail = "/vantorel/archive.sqlite";
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        return ArchiveLocation(Kind::SqliteFile, std::string(dataHome) + std::string(Tail), true);
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        return std::nullopt;
    }
    return ArchiveLocation(Kind::SqliteFile,
                           std::string(home) + "/.local/share" + std::string(Tail), true);
}

// A path never counts as having a password. A URI counts when its user part holds a ':' or any of
// its parameters is named password.
bool ArchiveLocation::hasPassword() const {
    if (!isPostgres()) {
        return false;
    }
    const UriParts parts = splitUri(m_text);
    if (parts.hasUser && parts.user.find(':') != std::string_view::npos) {
        return true;
    }
    for (const std::string_view parameter : parametersOf(parts.parameters)) {
        if (isPasswordParameter(parameter)) {
            return true;
        }
    }
    return false;
}

std::string ArchiveLocation::displayText() const {
    if (!isPostgres()) {
        return m_text;
    }
    const UriParts parts = splitUri(m_text);
    std::string text(parts.prefix);
    if (parts.hasUser) {
        text += parts.user.substr(0, parts.user.find(':'));
        text += '@';
    }
    text += parts.hostAndPath;
    if (parts.hasParameters) {
        std::string kept;
        for (const std::string_view parameter : parametersOf(parts.parameters)) {
            if (!isPasswordParameter(parameter)) {
                kept += kept.empty() ? "" : "&";
                kept += parameter;
            }
        }
        if (!kept.empty()) {
            text += '?';
            text += kept;
        }
    }
    return text;
}

// The location in the message comes from displayText, so the refusal never repeats the password it
// is refusing.
std::string ArchiveLocation::passwordOnCommandLine(const ArchiveLocation& location) {
    return "--archive: a password does not belong on the command line; put it in ~/.pgpass or "
           "PGPASSWORD (" +
           location.displayText() + ")";
}

} // namespace vantorel::archive
