#include "store_publishing/DataModule.h"

#include "foundation/AppPaths.h"
#include "foundation/IdGenerator.h"
#include "foundation/ContentPackager.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Schema.h"
#include "foundation/Constants.h"
#include "foundation/ui/UiHelpers.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/widgets/MessageService.h"
#include "platform/database/SqliteDatabase.h"
#include "store_publishing/BlogManager.h"
#include "store_publishing/DataRows.h"
#include "store_publishing/PublisherStore.h"
#include "store_publishing/WorkPad.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QThread>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Takes every right of the group and of others off a file or folder that
// exists; rights the owner lacks are not added.
void removeOthersRights(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st{};
    if (::stat(name.constData(), &st) == 0 && (st.st_mode & 077) != 0)
        ::chmod(name.constData(), st.st_mode & 0700);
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
// freeze this one: on the window thread the wait shows the busy cursor and
// lets the windows repaint and timers run, holding user input back, so no
// second command starts meanwhile. Elsewhere it simply sleeps.
bool onWindowThread()
{
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

bool g_busyCursorShown = false;

void databaseWaitSlice(int ms)
{
    if (!onWindowThread()) {
        QThread::msleep(ulong(ms));
        return;
    }
    if (!g_busyCursorShown) {
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        g_busyCursorShown = true;
    }
    const QDeadlineTimer slice(ms);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, ms);
    if (const qint64 left = slice.remainingTime(); left > 0)
        QThread::msleep(ulong(left));
}

void databaseWaitEnded()
{
    if (g_busyCursorShown && onWindowThread()) {
        g_busyCursorShown = false;
        QGuiApplication::restoreOverrideCursor();
    }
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

bool dataModuleExceptionHook(std::exception_ptr e)
{
    if (blogExceptionHandler(e))
        return true;
    try {
        std::rethrow_exception(e);
    } catch (const SqliteError &x) {
        if (!isOrdinaryDatabaseFailure(x.code()))
            return false;
        messageDlg(MsgKind::Error, databaseFailureText(x));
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

DataModule::~DataModule()
{
    guarded([] { finishPackageDeletions(); });
    guarded([this] {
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
    if (!QDir().mkpath(toQtPath(m_dataFolder)))
        throw std::runtime_error("Cannot create the folder " + m_dataFolder);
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

void DataModule::launchEditor(int mode) const { startProgram(appExePath(), editorLaunchArguments(mode, debugMode())); }

bool DataModule::configure(int page) const { return programSettings() && programSettings()->configure(page); }

std::string dateToStr(const QDateTime &value)
{
    return value.isValid() ? value.date().toString(QStringLiteral("MM/dd/yyyy")).toStdString() : std::string();
}

std::string timeToStr(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    const QTime t = value.time();
    const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d %s", h12, t.minute(), t.hour() < 12 ? "AM" : "PM");
    return buf;
}

std::string dateTimeToStr(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    if (value.time() == QTime(0, 0))
        return dateToStr(value);
    return dateToStr(value) + " " + timeToStr(value);
}

std::string wrapPostHtml(const std::string &body)
{
    std::string html = std::string("<HTML><HEAD></HEAD><BODY>") + crlf + body + crlf;
    if (!programSettings() || programSettings()->includePoweredBy)
        html += std::string("<DIV>&nbsp;</DIV>") + poweredByLine + crlf;
    return html + "</BODY></HTML>";
}

std::string blankPostHtml() { return wrapPostHtml("<DIV>&nbsp;</DIV>"); }
