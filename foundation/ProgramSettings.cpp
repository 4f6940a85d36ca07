/*
 * Holds the user's five general settings in one ProgramSettings object behind programSettings(),
 * which returns null before createProgramSettings and after freeProgramSettings. Construction
 * loads the values at once. save writes them back unless skip; load and save each open a new
 * IniFile over m_iniFileName.
 */
#include "foundation/ProgramSettings.h"

#include "foundation/AppPaths.h"
#include "foundation/Constants.h"
#include "platform/system/IniFile.h"

namespace {
std::unique_ptr<ProgramSettings> g_programSettings;
}

ProgramSettings *programSettings()
{
    return g_programSettings.get();
}

ProgramSettings::ProgramSettings(std::string iniFileName)
    : m_iniFileName(std::move(iniFileName))
{
    load();
}

void ProgramSettings::load()
{
    const IniFile ini(toQtPath(m_iniFileName));
    // Only the low 8 bits count: 256 reads as 0, 257 as 1.
    imgDropResponse = static_cast<uint8_t>(ini.readInteger(sectionDragDrop, kIniImgDropResponse, 0));
    includePoweredBy = ini.readBool(sectionEditor, kIniIncludePoweredBy, true);
    smtpServer = ini.readString(sectionEMail, kIniSmtpServer);
    fromName = ini.readString(sectionEMail, kIniFromName);
    fromEmail = ini.readString(sectionEMail, kIniFromEmail);
}

void ProgramSettings::save(bool skip)
{
    if (skip)
        return;
    IniFile ini(toQtPath(m_iniFileName));
    // All five keys are written on every save, not only the changed ones.
    ini.writeInteger(sectionDragDrop, kIniImgDropResponse, imgDropResponse);
    ini.writeBool(sectionEditor, kIniIncludePoweredBy, includePoweredBy);
    ini.writeString(sectionEMail, kIniSmtpServer, smtpServer);
    ini.writeString(sectionEMail, kIniFromName, fromName);
    ini.writeString(sectionEMail, kIniFromEmail, fromEmail);
}

void createProgramSettings()
{
    createProgramSettings(appIniFileName());
}

void createProgramSettings(const std::string &iniFileName)
{
    // Assigning destroys the previous object, so a pointer obtained earlier from programSettings()
    // no longer points to a live object.
    g_programSettings = std::make_unique<ProgramSettings>(iniFileName);
}

void freeProgramSettings()
{
    g_programSettings.reset();
}
