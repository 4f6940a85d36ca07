#include "store_publishing/DataModule.h"

#include "foundation/AppPaths.h"
#include "foundation/IdGenerator.h"
#include "foundation/ContentPackager.h"
#include "foundation/Constants.h"
#include "platform/system/Processes.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Schema.h"
#include "platform/text/Cp1252.h"
#include "platform/errors/Failures.h"
#include "platform/database/SqliteDatabase.h"
#include "platform/system/FileWrite.h"
#include "platform/system/OrdinaryError.h"
#include "store_publishing/blog/BlogManager.h"
#include "store_publishing/DataRows.h"
#include "store_publishing/blog/PublisherStore.h"
#include "store_publishing/WorkPad.h"

#include <QDir>
#include <QLoggingCategory>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDataModule, "pelora.store.datamodule")

namespace {

DataModuleUi &installedUi()
{
    static DataModuleUi ui;
    return ui;
}

// The database holds the blogs' scrambled passwords: it, its journal files
// and its folder are the user's alone, and an install made before this rule
// is brought under it at the next start. A new database is created 0600, and
// SQLite gives the journal files the mode of their database.
void keepDatabaseToOwner(const QString &folder, const QString &database)
{
    removeOthersRights(folder);
    const int fd = ::open(QFile::encodeName(database).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        removeOthersRights(database + QLatin1String(suffix));
}

// The database file of the live data module, for the texts of its failures.
std::string g_databaseFile;

// A wait for another window's write lock (up to the busy time-out) must not
// freeze this one: the user interface keeps the windows painting meanwhile.
// Without it the wait simply sleeps.
void databaseWaitSlice(int ms)
{
    if (const DataModuleUi &ui = installedUi(); ui.waitForDatabase)
        ui.waitForDatabase(ms);
    else
        QThread::msleep(ulong(ms));
}

void databaseWaitEnded()
{
    if (const DataModuleUi &ui = installedUi(); ui.databaseWaitEnded)
        ui.databaseWaitEnded();
}

// Failures of the environment rather than of the program: another process
// writing, a file or folder without write permission, a full disk, a file
// that is damaged or no database.
bool isOrdinaryDatabaseFailure(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_NOTADB:
    case SQLITE_PROTOCOL:
        return true;
    default:
        return false;
    }
}

std::string databaseFailureText(const SqliteError &e)
{
    std::string text = "The database could not be used";
    if (!g_databaseFile.empty())
        text += ":\r\n" + g_databaseFile;
    text += "\r\n\r\n" + std::string(e.what());
    switch (e.code() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        text += "\r\n\r\nAnother Pelora window is writing to it. Please try again in a moment.";
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        text += "\r\n\r\nThe file or its folder cannot be written.";
        break;
    default:
        break;
    }
    return text;
}

} // namespace

void setDataModuleUi(DataModuleUi ui)
{
    installedUi() = std::move(ui);
}

bool dataModuleExceptionHook(std::exception_ptr e)
{
    if (blogExceptionHandler(e))
        return true;
    try {
        std::rethrow_exception(e);
    } catch (const SqliteError &x) {
        if (!isOrdinaryDatabaseFailure(x.code()))
            return false;
        const std::string text = databaseFailureText(x);
        if (const DataModuleUi &ui = installedUi(); ui.showDatabaseFailure)
            ui.showDatabaseFailure(text);
        else
            qCWarning(lcDataModule) << "Database failure:" << text.c_str();
        return true;
    } catch (...) {
        return false;
    }
}

std::string describeFailure(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const SqliteError &x) {
        return databaseFailureText(x);
    } catch (...) {
        return exceptionMessage(std::current_exception());
    }
}

DataModule::DataModule()
{
    setExceptionHook(dataModuleExceptionHook);
    m_packager = std::make_unique<ContentPackager>();
    openDatabase();
    m_publishers = std::make_unique<SqlitePublisherStore>(*m_db);
    createBlogManager(m_publishers.get());
    {
        SqliteStatement s(*m_db, "SELECT UniqueID FROM PublishStyles ORDER BY UniqueID LIMIT 1");
        SqliteStatement::ResetGuard guard(s);
        if (s.step())
            m_currentStyle = s.columnInt64(0);
    }
    if (!programSettings())
        createProgramSettings();
    programSettings()->load();
}

namespace {

// Runs a step of closing down; its failure goes to the user interface (or
// the log) and the next step still runs.
template<typename F>
void closingStep(F &&step) noexcept
{
    try {
        step();
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        if (const DataModuleUi &ui = installedUi(); ui.handleFailure)
            ui.handleFailure(e);
        else
            qCWarning(lcDataModule) << "Closing the data module failed:" << exceptionMessage(e).c_str();
    }
}

} // namespace

DataModule::~DataModule()
{
    closingStep([] { finishPackageDeletions(); });
    closingStep([this] {
        m_packager.reset();
        if (programSettings())
            programSettings()->save(true);
        freeBlogManager();
        idGenerator()->setDatabase(nullptr);
    });
    setExceptionHook({});
}

void DataModule::openDatabase()
{
    m_dataFolder = appPath() + dataFolderName;
    if (!QDir().mkpath(toQtPath(m_dataFolder))) {
        // The system's reason (a read-only file system, no right to the
        // program's folder) is what the user can act on.
        const int error = errno;
        throw OrdinaryError("Cannot create the folder " + m_dataFolder + ": " + std::strerror(error ? error : EIO)
                            + ".");
    }
    g_databaseFile = m_dataFolder + kDatabaseFileName;
    keepDatabaseToOwner(toQtPath(m_dataFolder), toQtPath(g_databaseFile));
    m_db = std::make_unique<SqliteDatabase>(toQtPath(g_databaseFile));
    m_db->setBusyWait({databaseWaitSlice, databaseWaitEnded});
    idGenerator()->setDatabaseName("PLRDB");
    idGenerator()->setDatabase(m_db.get());
    createOrUpgradeSchema(*idGenerator());
    createImportedPackagesTable(*m_db);
    // Checked and added under the write lock: two processes opening a new
    // Data folder at once must not both add the first folder.
    withTransaction(*m_db, [this] {
        if (rowCount(*m_db, dbTable::Library) == 0)
            addLibraryFolder(-1, "New Folder");
    });
}

void DataModule::addLibraryFolder(int parentId, const std::string &title)
{
    try {
        DataRow row = doNewRecord(dbTable::Library);
        row.set(dbField::ParentID, int64_t{parentId});
        row.set(dbField::ItemType, int64_t{0});
        row.set(dbField::Title, title);
        postNewRow(*m_db, std::move(row));
    } catch (...) {
        // A Library without its first folder still works; nothing to tell.
    }
}

std::vector<std::string> editorLaunchArguments(int mode, bool debug)
{
    std::vector<std::string> args{"-a=Editor", "-p=\"" + std::to_string(mode) + "\""};
    if (debug)
        args.emplace_back("-tc_debug");
    return args;
}

void DataModule::launchEditor(int mode) const
{
    if (startProgram(appExePath(), editorLaunchArguments(mode, debugMode())) == 0)
        qCWarning(lcDataModule) << "Editor process not started";
}
