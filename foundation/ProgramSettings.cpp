#include "foundation/ProgramSettings.h"

#include "foundation/AppPaths.h"
#include "foundation/Constants.h"
#include "platform/IniFile.h"

namespace {
std::unique_ptr<ProgramSettings> g_programSettings;
}

ProgramSettings *programSettings() { return g_programSettings.get(); }

ProgramSettings::ProgramSettings(std::string iniFileName) : m_iniFileName(std::move(iniFileName)) { load(); }

void ProgramSettings::load()
{
    const IniFile ini(toQtPath(m_iniFileName));
    // Only the low 8 bits count: 256 reads as 0, 257 as 1.
    m_imgDropResponse = static_cast<uint8_t>(ini.readInteger(sectionDragDrop, kIniImgDropResponse, 0));
    m_includePoweredBy = ini.readBool(sectionEditor, kIniIncludePoweredBy, true);
    m_smtpServer = ini.readString(sectionEMail, kIniSmtpServer);
    m_fromName = ini.readString(sectionEMail, kIniFromName);
    m_fromEmail = ini.readString(sectionEMail, kIniFromEmail);
}

void ProgramSettings::save(bool skip)
{
    if (skip)
        return;
    IniFile ini(toQtPath(m_iniFileName));
    ini.writeInteger(sectionDragDrop, kIniImgDropResponse, m_imgDropResponse);
    ini.writeBool(sectionEditor, kIniIncludePoweredBy, m_includePoweredBy);
    ini.writeString(sectionEMail, kIniSmtpServer, m_smtpServer);
    ini.writeString(sectionEMail, kIniFromName, m_fromName);
    ini.writeString(sectionEMail, kIniFromEmail, m_fromEmail);
}

void createProgramSettings() { createProgramSettings(appIniFileName()); }

void createProgramSettings(const std::string &iniFileName) { g_programSettings = std::make_unique<ProgramSettings>(iniFileName); }

void freeProgramSettings() { g_programSettings.reset(); }
