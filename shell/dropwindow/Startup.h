#pragma once
#include "shell/dropwindow/StartMode.h"

#include <memory>
#include <string>
#include <vector>

class DataModule;

// The program's entry: role dispatch, then the role's start-up and message
// loop. The editor role is loaded from the editor library.
int runProgram(int argc, char **argv);

// With the application object made: its name, the settings and the engine
// check (an error box and a non-zero status when the engine is missing).
int startApplication();

// The program's own picture (an SVG of its resources), the icon of every
// window; startApplication() makes it the application's.
class QIcon;
QIcon applicationIcon();

// The process's arguments in the program's text (argument 0 included).
std::vector<std::string> argumentsOf(int argc, char **argv);

// The editing engine is usable. Nothing can be registered on this system, so
// this only tests that the engine can be instantiated.
bool registerEditingComponent();

inline constexpr const char *kEngineErrorText
    = "Unable to register required Windows Components. \r\n"
      "Please start Internet Explorer, choose \"Tools\" | \"Windows Update\" from the main menu, "
      "and install all the critical and recommended updates for Internet Explorer.";

struct StartRequest
{
    bool grabbox = false;
    int startMode = kStartBlank;
};

// What a command line asks for: the role from switch `a`, and in the editor
// role the start mode from switch `p`.
StartRequest parseStartRequest(const std::string &cmdLine);
// The same from the process's arguments; argument 0 (the program) is not read.
StartRequest parseStartRequest(const std::vector<std::string> &args);

// The data module of the process, or nullptr after an error box that says
// why it could not be created.
std::unique_ptr<DataModule> createDataModule();
