#include "store_publishing/DataModule.h"

#include "foundation/AppPaths.h"
#include "foundation/AutoNum.h"
#include "foundation/ContentPackager.h"
#include "foundation/PlrIni.h"
#include "foundation/Schema.h"
#include "foundation/uconst_PLR.h"
#include "foundation/ui/UiHelpers.h"
#include "platform/ErrorHandling.h"
#include "platform/SqliteDatabase.h"
#include "store_publishing/BlogManager.h"
#include "store_publishing/DataRows.h"
#include "store_publishing/PublisherStore.h"

#include <QDir>

Tdm_Pelora::Tdm_Pelora()
{
    setExceptionHook(BlogExceptionHandler);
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
    m_db = std::make_unique<SqliteDatabase>(toQtPath(m_dataFolder + DatabaseFileName));
    DBISAMAutoNum->SetDatabaseName("PLRDB");
    DBISAMAutoNum->SetDatabase(m_db.get());
    CreateOrUpgradeSchema(*DBISAMAutoNum);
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
