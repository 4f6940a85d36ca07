// Opens the data module beside itself and imports the drop packages of its
// DropData folder into the WorkPad, as an editor process started to compose
// the collected items does.
#include "foundation/AppPaths.h"
#include "foundation/PlrIni.h"
#include "store_publishing/DataModule.h"
#include "store_publishing/WorkPad.h"

#include <QGuiApplication>
#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    InitAppPaths();
    CreatePlrINI();
    try {
        Tdm_Pelora dm;
        ImportDroppedPackages(dm);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    FreePlrINI();
    return 0;
}
