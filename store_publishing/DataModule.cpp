#include "store_publishing/DataModule.h"

#include "foundation/AppPaths.h"
#include "foundation/AutoNum.h"
#include "foundation/ContentPackager.h"
#include "foundation/PlrIni.h"
#include "foundation/Schema.h"
#include "foundation/uconst_PLR.h"
#include "foundation/ui/UiHelpers.h"
#include "platform/ErrorHandling.h"
#include "platform/MessageService.h"
#include "platform/SqliteDatabase.h"
#include "store_publishing/BlogManager.h"
#include "store_publishing/DataRows.h"
#include "store_publishing/PublisherStore.h"
#include "store_publishing/WorkPad.h"

#include <QDir>

#include <sqlite3.h>

namespace {

// The database file of the live data module, for the texts of its failures.
std::string g_databaseFile;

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

bool DataModuleExceptionHook(std::exception_ptr e)
{
    if (BlogExceptionHandler(e))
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

std::string DescribeFailure(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const SqliteError &x) {
        return databaseFailureText(x);
    } catch (...) {
        return exceptionMessage(std::current_exception());
    }
}

Tdm_Pelora::Tdm_Pelora()
{
    setExceptionHook(DataModuleExceptionHook);
    m_packager = std::make_unique<TPLR_ContentPackager>();
    OpenDatabase();
    m_publishers = std::make_unique<SqlitePublisherStore>(*m_db);
    CreatePLRBlogManager(m_publishers.get());
    {
        SqliteStatement s(*m_db, "SELECT UniqueID FROM PublishStyles ORDER BY UniqueID LIMIT 1");
        SqliteStatement::ResetGuard guard(s);
        if (s.step())
            m_currentStyle = s.columnInt64(0);
    }
    if (!PlrINI)
        CreatePlrINI();
    PlrINI->Load();
}

Tdm_Pelora::~Tdm_Pelora()
{
    guarded([] { FinishPackageDeletions(); });
    guarded([this] {
        m_packager.reset();
        if (PlrINI)
            PlrINI->Save(true);
        FreePLRBlogManager();
        DBISAMAutoNum->SetDatabase(nullptr);
    });
    setExceptionHook({});
}

void Tdm_Pelora::OpenDatabase()
{
    m_dataFolder = AppPath + DataFolderName;
    if (!QDir().mkpath(toQtPath(m_dataFolder)))
        throw std::runtime_error("Cannot create the folder " + m_dataFolder);
    g_databaseFile = m_dataFolder + DatabaseFileName;
    m_db = std::make_unique<SqliteDatabase>(toQtPath(g_databaseFile));
    DBISAMAutoNum->SetDatabaseName("PLRDB");
    DBISAMAutoNum->SetDatabase(m_db.get());
    CreateOrUpgradeSchema(*DBISAMAutoNum);
    CreateImportedPackagesTable(*m_db);
    // Checked and added under the write lock: two processes opening a new
    // Data folder at once must not both add the first folder.
    withTransaction(*m_db, [this] {
        if (RowCount(*m_db, dbTable::Library) == 0)
            AddLibraryFolder(-1, "New Folder");
    });
}

void Tdm_Pelora::AddLibraryFolder(int parentId, const std::string &title)
{
    try {
        DataRow row = DoNewRecord(dbTable::Library);
        row.set(dbField::ParentID, int64_t{parentId});
        row.set(dbField::ItemType, int64_t{0});
        row.set(dbField::Title, title);
        PostNewRow(*m_db, std::move(row));
    } catch (...) {
        // A Library without its first folder still works; nothing to tell.
    }
}

std::vector<std::string> EditorLaunchArguments(int mode, bool debug)
{
    std::vector<std::string> args{"-a=Editor", "-p=\"" + std::to_string(mode) + "\""};
    if (debug)
        args.emplace_back("-tc_debug");
    return args;
}

void Tdm_Pelora::LaunchEditor(int mode) const { StartProgram(AppExePath, EditorLaunchArguments(mode, DebugMode)); }

bool Tdm_Pelora::Configure(int page) const { return PlrINI && PlrINI->Configure(page); }

std::string DateToStr(const QDateTime &value)
{
    return value.isValid() ? value.date().toString(QStringLiteral("MM/dd/yyyy")).toStdString() : std::string();
}

std::string TimeToStr(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    const QTime t = value.time();
    const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d %s", h12, t.minute(), t.hour() < 12 ? "AM" : "PM");
    return buf;
}

std::string DateTimeToStr(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    if (value.time() == QTime(0, 0))
        return DateToStr(value);
    return DateToStr(value) + " " + TimeToStr(value);
}

std::string WrapPostHTML(const std::string &body)
{
    std::string html = std::string("<HTML><HEAD></HEAD><BODY>") + CRLF + body + CRLF;
    if (!PlrINI || PlrINI->IncludePoweredBy)
        html += std::string("<DIV>&nbsp;</DIV>") + PoweredByLine + CRLF;
    return html + "</BODY></HTML>";
}

std::string BlankPostHTML() { return WrapPostHTML("<DIV>&nbsp;</DIV>"); }
