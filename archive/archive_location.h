// SPDX-License-Identifier: GPL-3.0-or-later
// Where an archive lives: a SQLite file, named by its path, or a PostgreSQL
// database, named by a URI in libpq's form
//
//   postgresql://[user[:password]@][host][:port][/dbname][?param=value&...]
//
// ("postgres://" too). Anything else is a path. The default is the SQLite
// file archive.sqlite in the user's data folder: $XDG_DATA_HOME/vantorel/, or
// ~/.local/share/vantorel/ when that is not set.
//
// A location is shown to people only through displayText(), which leaves out
// any password: a URI's "user:password@" keeps its user, and a "password"
// parameter is dropped. Passwords belong in libpq's own places (~/.pgpass,
// PGPASSWORD, a service file).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantorel::archive {

class ArchiveLocation final {
public:
    enum class Kind { SqliteFile, Postgres };

    // Any text is a location; an empty one is not (nothing is returned).
    static std::optional<ArchiveLocation> fromText(std::string_view text);
    // $XDG_DATA_HOME/vantorel/archive.sqlite (an absolute XDG_DATA_HOME only,
    // as the base directory rules ask), else $HOME/.local/share/vantorel/...;
    // nothing when neither variable gives a place.
    static std::optional<ArchiveLocation> defaultLocation();

    Kind kind() const { return m_kind; }
    bool isPostgres() const { return m_kind == Kind::Postgres; }
    // The path, or the URI as given (password and all): for the engine only.
    const std::string& text() const { return m_text; }
    // For messages: the path as it is, or the URI without its password.
    std::string displayText() const;
    // A URI that carries a password itself.
    bool hasPassword() const;
    // Why location, named on a command line, is refused: it holds a password,
    // which every user of the machine could read there (ps, a shell's
    // history). The location is shown without it.
    static std::string passwordOnCommandLine(const ArchiveLocation& location);
    // The default location: its folders may be made when it is first used.
    bool isDefault() const { return m_default; }

private:
    ArchiveLocation(Kind kind, std::string text, bool isDefault)
        : m_kind(kind)
        , m_text(std::move(text))
        , m_default(isDefault) {}

    Kind m_kind;
    std::string m_text;
    bool m_default;
};

} // namespace vantorel::archive
