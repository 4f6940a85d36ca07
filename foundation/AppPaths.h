#pragma once
// Where the executable lives and what its command line says about debugging.
// Everything beside the executable (the main INI file, "Proxy.ini",
// "Advertisers.ini", the Data and DropData folders) is found through these.
// Set once by InitAppPaths at process start; read-only afterwards.
// Texts are Windows-1252 like every text of the program.
#include <QString>
#include <string>
#include <vector>

extern std::string AppExePath;      // full file name of the running executable
extern std::string AppPath;         // its folder, ending with "/"
extern std::string AppExeBaseName;  // file name without its extension
extern std::string AppIniFileName;  // AppPath + AppExeBaseName + ".ini"
extern bool DebugMode;              // the command line carries -tc_debug or /tc_debug

// Reads the executable from /proc/self/exe and the arguments from
// /proc/self/cmdline, so it works before the application object exists.
void InitAppPaths();
// The same from given values (argument 0 is the program and is not examined).
void InitAppPathsFrom(const std::string &exePath, const std::vector<std::string> &args);

// The folder part (up to and including the last "/") and the base name rules.
std::string ExtractFilePath(const std::string &fileName);
std::string ExtractFileName(const std::string &fileName);
std::string ChangeFileExt(const std::string &fileName, const std::string &ext);

// Qt file names for the values above.
QString toQtPath(const std::string &path);
std::string fromQtPath(const QString &path);
