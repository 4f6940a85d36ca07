/*
 * Hands the command line to runProgram and returns its result as the exit code.
 */
#include "shell/dropwindow/Startup.h"

int main(int argc, char **argv)
{
    return runProgram(argc, argv);
}
