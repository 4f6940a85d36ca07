#pragma once
// Other processes: looking for a running program, starting one.
#include <cstdint>
#include <string>
#include <vector>

// The id of the first running process whose executable's file name equals the
// file name part of `name` ignoring case; 0 when there is none.
uint32_t processIdOfExe(const std::string &name);
bool isProgramRunning(const std::string &name);

// Starts a program with exactly these arguments, detached from this process.
// Returns the new process id, or 0 when it could not be started.
int64_t startProgram(const std::string &program, const std::vector<std::string> &args);
