/*
 * Keeps five settings of an INI file in a process-wide TPlrINI held by PlrINI: the image drop
 * response, the powered-by flag and three e-mail fields. The constructor loads at once. Save
 * writes the same five keys back unless Skip is true. CreatePlrINI replaces any earlier object,
 * and FreePlrINI destroys it.
 */
#include "foundation/PlrIni.h"

#include "foundation/AppPaths.h"
#include "foundation/uconst_PLR.h"
#include "platform/IniFile.h"

std::unique_ptr<TPlrINI> PlrINI;

TPlrINI::TPlrINI(std::string iniFileName) : m_iniFileName(std::move(iniFileName)) { Load(); }

void TPlrINI::Load()
{
    const IniFile ini(toQtPath(m_iniFileName));
    // Only the low 8 bits count: 256 reads as 0, 257 as 1.
    ImgDropResponse = static_cast<uint8_t>(ini.readInteger(SectionDragDrop, ini_DD_ImgDropResponse, 0));
    // A missing powered-by key reads as true.
    IncludePoweredBy = ini.readBool(SectionEditor, ini_IncludePoweredBy, true);
    SMTPServer = ini.readString(SectionEMail, ini_SMTP_Server);
    FromName = ini.readString(SectionEMail, ini_From_Name);
    FromEmail = ini.readString(SectionEMail, ini_From_Email);
}

void TPlrINI::Save(bool Skip)
{
    if (Skip)
        return;
    IniFile ini(toQtPath(m_iniFileName));
    // Every save writes all five keys, changed or not.
    ini.writeInteger(SectionDragDrop, ini_DD_ImgDropResponse, ImgDropResponse);
    ini.writeBool(SectionEditor, ini_IncludePoweredBy, IncludePoweredBy);
    ini.writeString(SectionEMail, ini_SMTP_Server, SMTPServer);
    ini.writeString(SectionEMail, ini_From_Name, FromName);
    ini.writeString(SectionEMail, ini_From_Email, FromEmail);
}

// Without an argument the file is AppIniFileName.
void CreatePlrINI() { CreatePlrINI(AppIniFileName); }

void CreatePlrINI(const std::string &iniFileName) { PlrINI = std::make_unique<TPlrINI>(iniFileName); }

void FreePlrINI() { PlrINI.reset(); }
