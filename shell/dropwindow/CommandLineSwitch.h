#pragma once
// The command-line switch parser of the program's entry. Switches start with
// "-" or "/"; a switch is found when its name contains the switch character.
#include <string>
#include <vector>

// Finds the first switch whose name contains switchChar (see the .cpp for the
// exact rules). True when found; value is "+" or "-" for a switch written
// without "=", else the value word after "=".
bool getCmdLineSwitchValue(const std::string &cmdLine, int wordIndex, char switchChar, bool ignoreCase,
                           std::string &value);

// Removes one level of surrounding double or single quotes; a doubled quote
// inside becomes one, and whatever follows the closing quote is dropped.
std::string stripQuotes(const std::string &value);

// The command line as one text, rebuilt from the process's arguments: the
// program in double quotes (it may hold "/", "-" and blanks), then each
// argument as it was passed, separated by blanks.
std::string buildCommandLine(const std::vector<std::string> &args);
