// SPDX-License-Identifier: GPL-3.0-or-later
// An open archive: its database, checked, created or migrated as the access
// allows, with the settings it was created with. What it holds is read with
// the queries (pass_list.h, trend_query.h, record_query.h,
// archive_statistics.h) and written by an ArchiveWriter (archive_writer.h),
// directly or through a log import (log_import.h).
#pragma once

#include "archive_location.h"
#include "database.h"
#include "schema.h"

#include <memory>
#include <string>

namespace vantorel::archive {

class Archive final {
public:
    enum class Access {
        // Reading: an archive that must exist. Migrated to the current
        // version when we may write to it; a read-only one is read as it is.
        Read,
        // Writing: an archive that must exist and take writes.
        Write,
        // Writing, and made on first use: a new file, or the tables in an
        // empty database. The default location's folders are made too.
        Create,
    };

    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    Archive(Archive&&) = delete;
    Archive& operator=(Archive&&) = delete;

    // nullptr with error (the reason only, without the location) when the
    // location holds no archive we can use as asked; nothing is changed then.
    // newSettings are those of an archive made now.
    static std::unique_ptr<Archive> open(const ArchiveLocation& location, Access access,
                                         std::string& error,
                                         const ArchiveSettings& newSettings = {});

    const ArchiveLocation& location() const { return m_location; }
    const ArchiveSettings& settings() const { return m_settings; }
    Database& database() { return *m_database; }
    // Opened for reading only: the file could not be written.
    bool isReadOnly() const { return m_readOnly; }

private:
    Archive(ArchiveLocation location, std::unique_ptr<Database> database, ArchiveSettings settings,
            bool readOnly);

    ArchiveLocation m_location;
    std::unique_ptr<Database> m_database;
    ArchiveSettings m_settings;
    bool m_readOnly;
};

} // namespace vantorel::archive
