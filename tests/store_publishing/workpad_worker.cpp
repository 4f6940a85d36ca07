// An editor process of the collected items, beside itself:
//   (no argument)  imports the drop packages of its DropData folder into the
//                  WorkPad;
//   compose        imports, composes and clears as the editor's start does,
//                  and writes the post's HTML to standard output;
//   hold           holds the WorkPad lock, says "held" on standard output,
//                  and lets go when its standard input closes.
#include "foundation/AppPaths.h"
#include "foundation/ProgramSettings.h"
#include "store_publishing/DataModule.h"
#include "store_publishing/WorkPad.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    initAppPaths();
    createProgramSettings();
    const char *mode = argc > 1 ? argv[1] : "";
    try {
        DataModule dm;
        if (std::strcmp(mode, "compose") == 0) {
            std::string title, html;
            composeCollectedItems(dm, title, html);
            std::fwrite(html.data(), 1, html.size(), stdout);
        } else if (std::strcmp(mode, "hold") == 0) {
            WorkPadLock lock(dm);
            std::puts("held");
            std::fflush(stdout);
            while (std::getchar() != EOF) {
            }
        } else {
            importDroppedPackages(dm);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    freeProgramSettings();
    return 0;
}
