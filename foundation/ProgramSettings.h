#pragma once
// The user's general settings, kept in the main INI file: how a dropped image
// becomes content, whether new posts end with the powered-by line, and the
// SMTP server and sender for sending a post by e-mail. One object per process,
// programSettings(); the drop window's own section Main of the same file is
// not part of it.
//
// Both roles of the program write the file; every write changes only its own
// key on the file as it is on disk (see IniFile), so the last write of a key
// wins and nothing else is undone.
#include <cstdint>
#include <memory>
#include <string>

// Key names of the main INI file.
inline constexpr const char *kIniImgDropResponse = "ini_DD_ImgDropResponse";
inline constexpr const char *kIniIncludePoweredBy = "ini_IncludePoweredBy";
inline constexpr const char *kIniSmtpServer = "ini_SMTP_Server";
inline constexpr const char *kIniFromName = "ini_From_Name";
inline constexpr const char *kIniFromEmail = "ini_From_Email";

class ProgramSettings
{
public:
    // Loads the settings of the given INI file at once.
    explicit ProgramSettings(std::string iniFileName);

    const std::string &iniFileName() const { return m_iniFileName; }

    // Reads the five settings; a missing file, key or a value that is no
    // number gives the default. Creates nothing.
    void load();
    // Writes the five settings unless Skip. Throws IniWriteError when the
    // file cannot be written.
    void save(bool skip);

    uint8_t imgDropResponse = 0; // 0: a dropped image shows as IMG, 1: as a link to it
    bool includePoweredBy = true;
    std::string smtpServer;
    std::string fromName;
    std::string fromEmail;

private:
    std::string m_iniFileName;
};

// The process's settings; exists between createProgramSettings and freeProgramSettings.
ProgramSettings *programSettings();

// Creates (or replaces) the settings over the main INI file, or over another file
// (tests). Call after the application paths are known.
void createProgramSettings();
void createProgramSettings(const std::string &iniFileName);
void freeProgramSettings();
