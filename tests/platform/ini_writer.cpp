// ini_writer <file> <section> <count>: writes keys k0..k<count-1> one by one;
// a failed write prints its message and ends with status 3.
#include "platform/system/IniFile.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    IniFile ini(QString::fromLocal8Bit(argv[1]));
    const int n = std::atoi(argv[3]);
    try {
        for (int i = 0; i < n; ++i)
            ini.writeInteger(argv[2], "k" + std::to_string(i), i);
    } catch (const IniWriteError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    return 0;
}
