// A second process for the id and schema tests: opens the database, binds
// the id helper (optionally creating the schema first), says "ready", waits
// for a line on standard input, then draws N ids and prints one per line.
#include "foundation/IdGenerator.h"
#include "foundation/Schema.h"
#include "platform/database/SqliteDatabase.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::cerr << "usage: autonum_worker <database> <count> [--schema]\n";
        return 2;
    }
    try {
        SqliteDatabase db(QString::fromLocal8Bit(argv[1]));
        idGenerator()->setDatabase(&db);
        if (argc > 3 && std::string(argv[3]) == "--schema")
            createOrUpgradeSchema();
        std::cout << "ready" << std::endl;
        std::string go;
        std::getline(std::cin, go);
        const long count = std::strtol(argv[2], nullptr, 10);
        std::string out;
        for (long i = 0; i < count; ++i)
            out += std::to_string(nextAutoNumber()) + '\n';
        std::cout << out << std::flush;
        idGenerator()->setDatabase(nullptr);
    } catch (const SqliteError &e) {
        std::cerr << e.what() << " (" << e.code() << ") in: " << e.sql() << '\n';
        return 1;
    } catch (const std::exception &e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
