#pragma once
// Where the executable lives and what its command line says about debugging.
// Everything beside the executable (the main INI file, "Proxy.ini",
// "Advertisers.ini", the Data and DropData folders) is found through these.
// Set once by initAppPaths at process start; read-only afterwards.
// Texts are Windows-1252 like every text of the program.
#include <QString>
#include <string>
#include <vector>

const std::string &appExePath();     // full file name of the running executable
const std::string &appPath();        // its folder, ending with "/"
const std::string &appExeBaseName(); // file name without its extension
const std::string &appIniFileName(); // appPath() + appExeBaseName() + ".ini"
bool debugMode();                    // the command line carries -tc_debug or /tc_debug

// Reads the executable from /proc/self/exe and the arguments from
// /proc/self/cmdline, so it works before the application object exists.
void initAppPaths();
// The same from given values (argument 0 is the program and is not examined).
void initAppPathsFrom(const std::string &exePath, const std::vector<std::string> &args);

// The folder part of a path, up to and including the last "/"; empty when
// there is none.
std::string pathFolder(const std::string &path);
// The part of a path after the last "/", as QFileInfo::fileName gives it.
std::string pathFileName(const std::string &path);
// The path with the extension of its file name (from its last ".") replaced
// by `extension`, which brings its own "."; added when the name has none.
// An empty `extension` removes it. A name that starts with its only "."
// (".profile") is all extension.
std::string withExtension(const std::string &path, const std::string &extension);

// Qt file names for the values above.
QString toQtPath(const std::string &path);
std::string fromQtPath(const QString &path);
