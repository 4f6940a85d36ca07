#pragma once
// The data module: one per process, the owner of the database connection in
// the Data folder and of what hangs on it (the content packager, the global
// blog manager over the Publishers table). It also installs the hook that
// shows uncaught blog errors and starts editor processes for the drop window.
//
// What it shows the user goes through DataModuleUi, which the user interface
// installs at start-up (setDataModuleUi).
#include "store_publishing/DataStore.h"
// The post texts (blankPostHtml and the rest) come with the data module for
// the roles that open a post with it.
#include "store_publishing/PostText.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class SqlitePublisherStore;

// What the data module needs of the user interface. Until it is installed, a
// database failure is only logged and a wait for another window's write lock
// simply sleeps.
struct DataModuleUi
{
    // Shows the text of a database failure that is no fault of the program
    // (see describeFailure) in an error box.
    std::function<void(const std::string &text)> showDatabaseFailure;
    // One slice of a wait for another window's write lock, `ms` long; the
    // window must keep painting meanwhile but take no input.
    std::function<void(int ms)> waitForDatabase;
    // The wait for the database is over.
    std::function<void()> databaseWaitEnded;
    // A failure of closing down (the last package deletions, saving the
    // settings), which must not leave the destructor.
    std::function<void(std::exception_ptr)> handleFailure;
};
void setDataModuleUi(DataModuleUi ui);

class DataModule : public DataStore
{
public:
    // Creates the module: the exception hook, the packager, the database
    // (created or upgraded), the blog manager and the settings. A failing
    // step throws; the caller shows it and ends the process.
    DataModule();
    ~DataModule() override;
    DataModule(const DataModule &) = delete;
    DataModule &operator=(const DataModule &) = delete;

    SqliteDatabase &database() const override { return *m_db; }
    ContentPackager &packager() const override { return *m_packager; }
    // The data folder: appPath() + "Data/".
    const std::string &dataFolder() const override { return m_dataFolder; }
    int64_t currentPublishStyle() const override { return m_currentStyle; }

    // Adds a Library folder row; a failure is swallowed.
    void addLibraryFolder(int parentId, const std::string &title);

    // Starts another editor process: -1 composes the collected items, -2
    // opens a blank post.
    void launchEditor(int mode) const;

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
// handed to DataModuleUi::showDatabaseFailure with a text naming the database
// file. Anything else is left to the crash reporter.
bool dataModuleExceptionHook(std::exception_ptr e);
// The text an error box gives for a failure: for a database failure what
// failed, in which file and why; otherwise the exception's message.
std::string describeFailure(std::exception_ptr e);

// The arguments launchEditor passes: -a=Editor, -p="n" (the quotes belong to
// the argument) and, in debug mode, -tc_debug.
std::vector<std::string> editorLaunchArguments(int mode, bool debug);
