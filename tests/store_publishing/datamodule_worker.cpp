// Opens the data module beside itself and prints the number of Library rows.
#include "foundation/AppPaths.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Schema.h"
#include "store_publishing/DataModule.h"
#include "store_publishing/DataRows.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    initAppPaths();
    createProgramSettings();
    try {
        DataModule dm;
        std::printf("%lld\n", static_cast<long long>(rowCount(dm.database(), dbTable::Library)));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    freeProgramSettings();
    return 0;
}
