#pragma once
// The data module: one per process, the owner of the database connection in
// the Data folder and of what hangs on it (the content packager, the global
// blog manager over the Publishers table). It also installs the hook that
// shows uncaught blog errors, starts editor processes for the drop window and
// opens the settings dialog.
#include <QDateTime>

#include <exception>
#include <memory>
#include <string>

class SqliteDatabase;
class SqlitePublisherStore;
class ContentPackager;

class DataModule
{
public:
    // Creates the module: the exception hook, the packager, the database
    // (created or upgraded), the blog manager and the settings. A failing
    // step throws; the caller shows it and ends the process.
    DataModule();
    ~DataModule();
    DataModule(const DataModule &) = delete;
    DataModule &operator=(const DataModule &) = delete;

    SqliteDatabase &database() const { return *m_db; }
    ContentPackager &packager() const { return *m_packager; }
    // The data folder: appPath() + "Data/".
    const std::string &dataFolder() const { return m_dataFolder; }
    // The UniqueID of the current publish style: the first PublishStyles row.
    int64_t currentPublishStyle() const { return m_currentStyle; }

    // Adds a Library folder row; a failure is swallowed.
    void addLibraryFolder(int parentId, const std::string &title);

    // Starts another editor process: -1 composes the collected items, -2
    // opens a blank post.
    void launchEditor(int mode) const;
    // The settings dialog on the given page; true when confirmed.
    bool configure(int page) const;

    // The database file inside the data folder.
    static constexpr const char *kDatabaseFileName = "PLRDB.sqlite";

private:
    void openDatabase();

    std::string m_dataFolder;
    std::unique_ptr<ContentPackager> m_packager;
    std::unique_ptr<SqliteDatabase> m_db;
    std::unique_ptr<SqlitePublisherStore> m_publishers;
    int64_t m_currentStyle = 0;
};

// The data module's exception hook: blog errors in their boxes, and database
// failures that are no fault of the program (busy, read-only, full, unreadable)
// in an error box naming the database file. Anything else is left to the
// crash reporter.
bool dataModuleExceptionHook(std::exception_ptr e);
// The text an error box gives for a failure: for a database failure what
// failed, in which file and why; otherwise the exception's message.
std::string describeFailure(std::exception_ptr e);

// The arguments launchEditor passes: -a=Editor, -p="n" (the quotes belong to
// the argument) and, in debug mode, -tc_debug.
std::vector<std::string> editorLaunchArguments(int mode, bool debug);

// Dates and times as the program shows them: short date "mm/dd/yyyy", time
// "h:nn ampm"; a date-time without a time of day shows the date only.
std::string dateToStr(const QDateTime &value);
std::string timeToStr(const QDateTime &value);
std::string dateTimeToStr(const QDateTime &value);

// A post's HTML around its body: the skeleton, and the powered-by block when
// the settings ask for it.
std::string wrapPostHtml(const std::string &body);
// The HTML of a new blank post.
std::string blankPostHtml();
