#pragma once
// INI files with the semantics of the Windows profile functions, which the
// program's settings files were written for:
// - section and key names match ignoring case;
// - values are trimmed, and one pair of enclosing quotes is removed on read;
// - a write replaces the key in place, appends it at the end of its section,
//   or adds the section at the end of the file;
// - unknown lines and comments are kept; lines end with CR LF; bytes are
//   Windows-1252.
// Every read looks at the file as it is on disk now, and every write is a
// read-modify-write under an exclusive lock, replaced atomically, so two
// processes writing different keys of one file never undo each other.
#include "platform/system/OrdinaryError.h"
#include <QString>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class IniWriteError : public OrdinaryError
{
public:
    using OrdinaryError::OrdinaryError;
};

class IniFile
{
public:
    // OwnerOnly: every write leaves the file readable and writable by its
    // owner only (mode 0600), for files that hold a password.
    enum class Access { Shared, OwnerOnly };
    explicit IniFile(QString fileName, Access access = Access::Shared);

    const QString &fileName() const { return m_fileName; }

    std::string readString(std::string_view section, std::string_view key, std::string_view def = {}) const;
    // Like the run-time library: a value that is not an integer gives def.
    int32_t readInteger(std::string_view section, std::string_view key, int32_t def) const;
    // Any integer other than 0 is true; a value that is not an integer gives def.
    bool readBool(std::string_view section, std::string_view key, bool def) const;

    bool sectionExists(std::string_view section) const;
    // Key names of a section, in file order.
    std::vector<std::string> readSection(std::string_view section) const;

    // Line breaks inside a value are dropped: they would inject lines.
    // Throws IniWriteError when the file cannot be written.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int32_t value);
    void writeBool(std::string_view section, std::string_view key, bool value);
    void deleteKey(std::string_view section, std::string_view key);
    void eraseSection(std::string_view section);

private:
    QString m_fileName;
    Access m_access = Access::Shared;
};
