/*
 * Exercises the WorkPad of collected items. It imports dropped package files from the DropData
 * folder into the WorkPad table, composes the rows into one post's HTML through the current
 * publish style, and clears, discards and moves rows; it also expands template tags. The
 * WorkPadTest fixture gives each test its own program folder, data module and counter-named
 * packages, and the helpers make a folder undeletable to force deletion failures. The
 * WorkPadProcesses tests run the worker program as separate processes that import, wait, retry or
 * are killed, and check that the WorkPad lock lets each package be imported and composed exactly
 * once. Every expected post is framed by kHead and kTail, with kSep between items.
 */
#include "store_publishing/WorkPad.h"

#include "foundation/AppPaths.h"
#include "foundation/ContentPackager.h"
#include "foundation/PackageValues.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Schema.h"
#include "platform/database/SqliteDatabase.h"
#include "store_publishing/DataModule.h"
#include "store_publishing/DataRows.h"
#include "support/TempDir.h"
#include "support/TestMessages.h"
#include "store_publishing/ui/StoreUi.h"
#include "platform/errors/Failures.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QDateTime>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <cstdio>
#include <map>
#include <unistd.h>

namespace {

// Makes the files of a folder impossible to delete for this process while
// it lives: a folder without write permission, or for root, whom
// permissions do not stop, an immutable one.
class UndeletableFolder
{
public:
    // For root, the folder is made immutable with chattr; for anyone else, only owner read and
    // execute are left, so its files can still be listed and read but not removed or added.
    explicit UndeletableFolder(const QString &folder)
        : m_folder(folder)
    {
        if (::geteuid() == 0) {
            // Starts at -1 so the expectation fails unless runCommand reports an exit status of 0.
            int status = -1;
            runCommand(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}, &status);
            EXPECT_EQ(status, 0) << "chattr (e2fsprogs) is needed to make a folder undeletable for root";
        } else {
            EXPECT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
    }
    // Releasing here keeps a failing test from leaving a folder whose files QTemporaryDir could
    // not remove.
    ~UndeletableFolder() { release(); }
    void release()
    {
        // Guards against undoing twice when a test calls release() and the destructor runs later.
        if (m_released)
            return;
        m_released = true;
        // Undoes the constructor. The permission branch sets exactly owner read, write and execute
        // rather than restoring whatever the folder had before.
        if (::geteuid() == 0)
            runCommand(QStringLiteral("chattr"), {QStringLiteral("-i"), m_folder});
        else
            QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private:
    QString m_folder;
    bool m_released = false;
};

// Opens every composed post: the page head and the start of the body, ending in CRLF.
const std::string kHead = "<HTML><HEAD></HEAD><BODY>\r\n";
// The empty paragraph: it stands between items, and it is also the whole body of a post with no
// visible item.
const std::string kSep = "<DIV>&nbsp;</DIV>";
// Closes every post while the powered-by setting is on. With it off,
// PoweredByBlockFollowsTheSetting shows only "\r\n</BODY></HTML>" follows the items.
const std::string kTail = "\r\n<DIV>&nbsp;</DIV>" + std::string(poweredByLine) + "\r\n</BODY></HTML>";

// A program folder of its own with its data module; packages are named in
// drop order so that drops within one clock tick keep their order too.
class WorkPadTest : public ::testing::Test
{
protected:
    // Paths come first, then settings and the UI, then the data module, whose packager gets a
    // counter-based name source for every package saved afterwards.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.path().toStdString() + "/";
        initAppPathsFrom(m_folder + "Pelora", {m_folder + "Pelora"});
        createProgramSettings();
        installStoreUi();
        m_dm = std::make_unique<DataModule>();
        m_dm->packager().setGuidSource([this] {
            char name[64];
            // Twelve zero-padded digits. The third drop is named
            // {00000000-0000-0000-0000-000000000003}, so names compare in the same order as drop
            // numbers.
            std::snprintf(name, sizeof name, "{00000000-0000-0000-0000-%012d}", ++m_drops);
            return std::string(name);
        });
    }
    // The uploader is cleared first because test lambdas capture locals by reference, such as
    // `uploaded` or `handed`, which would dangle. The data module then goes before the UI and the
    // settings it was built with.
    void TearDown() override
    {
        setWorkPadUploader({});
        m_dm.reset();
        removeStoreUi();
        freeProgramSettings();
    }

    SqliteDatabase &db() { return m_dm->database(); }

    // Builds and saves a package into DropData and returns its path, which tests check with
    // QFile::exists. buildPackage takes the source URL before the item URL, the opposite of this
    // helper's order. The preview text is always "preview".
    std::string drop(int type, const std::string &title, const std::string &itemURL = {},
                     const std::string &sourceURL = {}, const std::string &content = {})
    {
        ContentPackager &p = m_dm->packager();
        return p.savePackage(p.buildPackage(type, title, "preview", sourceURL, itemURL, "", content));
    }

    // Inserts a row straight into the WorkPad, without a package. Keywords "kw" and category "Fun"
    // are fixed, which the Detailed style expects. With the default position of -1 the row is
    // appended, as the A1 to E5 rows of the move test show.
    void add(int type, const std::string &title, const std::string &itemURL = {}, const std::string &sourceURL = {},
             const std::string &content = {}, const std::string &comments = {}, int position = -1)
    {
        ASSERT_TRUE(addWorkPadItem(db(), -1, position, type, title, "", itemURL, sourceURL, QDateTime(), content, "kw",
                                   "Fun", comments));
    }

    // The rows in RecordOrder order.
    std::vector<DataRow> rows()
    {
        std::vector<DataRow> result;
        // UniqueID breaks ties, so rows that share a RecordOrder still come back in a fixed order.
        SqliteStatement s(db(), "SELECT UniqueID FROM WorkPad ORDER BY RecordOrder, UniqueID");
        while (s.step())
            result.push_back(*readRow(db(), dbTable::WorkPad, s.columnInt64(0)));
        return result;
    }
    // Each title is followed directly by its RecordOrder and a space. "item 01 " is the row titled
    // "item 0" at order 1, and "Link2 " is "Link" at order 2.
    std::string titlesWithOrder()
    {
        std::string out;
        for (const DataRow &r : rows())
            out += r.asText(dbField::Title) + r.asText(dbField::RecordOrder) + " ";
        return out;
    }
    QStringList packageFiles() const
    {
        // Only plain, non-hidden files count; subfolders such as .used are never listed.
        return QDir(QString::fromStdString(m_folder + "DropData")).entryList(QDir::Files);
    }

    // Makes the current style compose like the named seed style.
    void useStyle(const std::string &name)
    {
        // Copies only the four item-level columns from the named seed style into the current
        // style, so the page frame stays kHead and kTail for every style.
        SqliteStatement s(db(), "UPDATE PublishStyles SET (HTMLItemSep, HTMLItemTemplate, HTMLItemTplSrcURL, "
                                "HTMLItemTplItemURL) = (SELECT HTMLItemSep, HTMLItemTemplate, HTMLItemTplSrcURL, "
                                "HTMLItemTplItemURL FROM PublishStyles WHERE DisplayName = ?) WHERE UniqueID = ?");
        s.bindText(1, name);
        s.bindInt(2, m_dm->currentPublishStyle());
        s.execute();
    }

    // Returns just the title and HTML of the composed post. Composing leaves the rows in place:
    // SeedStylesComposeByteExact composes the same two rows six times.
    std::pair<std::string, std::string> compose()
    {
        const CollectedPost post = composeCollectedPost(*m_dm);
        return {post.title, post.html};
    }

    QTemporaryDir m_dir;
    std::string m_folder;
    std::unique_ptr<DataModule> m_dm;
    // Incremented by the name source once per saved package, so it also counts drops.
    int m_drops = 0;
};

// Type -1 is dropped here to show that an item of no known type is still imported as a row but
// leaves no trace in the HTML.
TEST_F(WorkPadTest, ImportComposeAndClearInDropOrder)
{
    drop(1, "Link", "http://a.example/x");
    drop(3, "Hello", "", "http://src.example/page",
         "<HTML><HEAD></HEAD><BODY><DIV>Hello <b>world</b></DIV></BODY></HTML>");
    drop(4, "p.png", "http://i.example/p.png");
    drop(-1, "nothing");
    add(3, "Already there", "", "", "<DIV>old</DIV>");

    // The row added before the import keeps order 1. The packages follow in name order, which is
    // drop order, and every file leaves DropData.
    importDroppedPackages(*m_dm);
    EXPECT_TRUE(packageFiles().isEmpty());
    EXPECT_EQ(titlesWithOrder(), "Already there1 Link2 Hello3 p.png4 nothing5 ");
    for (const DataRow &r : rows()) {
        // Imported rows and added ones alike end with LibraryID -1 and IsModified 1.
        EXPECT_EQ(r.asInt(dbField::LibraryID), -1);
        EXPECT_EQ(r.asInt(dbField::IsModified), 1);
    }
    // Row 2 is "Hello", the only drop given a source URL; its preview comes from the drop helper.
    EXPECT_EQ(rows()[2].asText(dbField::SourceURL), "http://src.example/page");
    EXPECT_EQ(rows()[2].asText(dbField::PreviewText), "preview");

    // The post title is the first row's title. The -1 item adds neither a DIV nor a separator, so
    // the four known items give three kSeps.
    const auto [title, html] = compose();
    EXPECT_EQ(title, "Already there");
    EXPECT_EQ(html, kHead + "<DIV><DIV>old</DIV></DIV>" + kSep
                        + "<DIV><A HREF=\"http://a.example/x\" TARGET=\"_blank\">Link</A></DIV>" + kSep
                        + "<DIV><DIV>Hello <b>world</b></DIV></DIV>" + kSep
                        + "<DIV><IMG SRC=\"http://i.example/p.png\" ALT=\"p.png\"></DIV>" + kTail);

    clearWorkPad(*m_dm);
    EXPECT_TRUE(rows().empty());
    // With no rows left, the post has an empty title and the blank post's HTML.
    EXPECT_EQ(compose(), std::make_pair(std::string(), blankPostHtml()));
}

// Used packages leave the package folder at once and are deleted from the
// folder they were moved to soon after; what a process that ended early left
// there goes with the next import, and nothing in it is ever imported.
TEST_F(WorkPadTest, UsedPackagesAreDeletedAfterTheyLeaveThePackageFolder)
{
    // The hidden .used folder inside DropData; usedFiles counts hidden files as well.
    const QString used = QString::fromStdString(m_folder + "DropData/.used");
    const auto usedFiles = [&] { return QDir(used).entryList(QDir::Files | QDir::Hidden).size(); };
    for (int i = 0; i < 3; ++i)
        drop(3, "item " + std::to_string(i));
    importDroppedPackages(*m_dm);
    EXPECT_TRUE(packageFiles().isEmpty());
    // Deletion from .used happens after the import returns, so the count is taken only once the
    // sweep is over.
    waitForUsedPackageSweep();
    EXPECT_EQ(usedFiles(), 0);
    // Cleared so the next import numbers its rows from 1 again.
    clearWorkPad(*m_dm);

    // Left behind by a process that ended while deleting: a package with
    // a name of its own, which is not taken for a dropped item.
    drop(3, "left");
    const QString left = QDir(QString::fromStdString(m_folder + "DropData")).filePath(packageFiles().front());
    // Moves a valid package into .used under a name the counter never gives. It must not be
    // imported, only deleted.
    ASSERT_TRUE(QFile::rename(left, used + QStringLiteral("/left.pcp")));
    drop(3, "new");
    importDroppedPackages(*m_dm);
    // Only "new" became a row, although "left" is a well-formed package.
    EXPECT_EQ(titlesWithOrder(), "new1 ");
    waitForUsedPackageSweep();
    EXPECT_EQ(usedFiles(), 0);
}

// The editor's start-up holds the lock around import, composition and clear,
// which take it again themselves.
TEST_F(WorkPadTest, LockNestsWithinAProcess)
{
    // The lock file sits in the data folder; its existence shows that the lock is held.
    const QString lockFile = QString::fromStdString(m_dm->dataFolder() + WorkPadLock::kFileName);
    drop(3, "held");
    {
        WorkPadLock lock(*m_dm);
        EXPECT_TRUE(QFile::exists(lockFile));
        importDroppedPackages(*m_dm);
        EXPECT_TRUE(QFile::exists(lockFile)) << "an inner hold does not release the outer one";
        EXPECT_EQ(compose().first, "held");
        clearWorkPad(*m_dm);
    }
    // Leaving the outer scope releases the lock and removes its file.
    EXPECT_FALSE(QFile::exists(lockFile));
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(packageFiles().isEmpty());
}

// Every package of an import is written in one transaction: when it cannot
// be committed, no row, no recorded name and no deleted file remain, and the
// next import takes all of them.
TEST_F(WorkPadTest, AnImportThatCannotCommitLeavesEveryPackage)
{
    for (int i = 0; i < 5; ++i)
        drop(3, "item " + std::to_string(i));
    // A second connection to the same database file, whose open transaction stands for another
    // process that is writing.
    SqliteDatabase other(db().fileName());
    SqliteTransaction writer(other); // another process writing
    // A 100 ms busy timeout lets the import fail quickly with SqliteError instead of waiting the
    // default time.
    db().setBusyTimeout(100);
    EXPECT_THROW(importDroppedPackages(*m_dm), SqliteError);
    // The failed import leaves all five files and adds no row.
    EXPECT_EQ(packageFiles().size(), 5);
    EXPECT_TRUE(rows().empty());
    writer.commit();
    // Restored after the other writer commits, so the second import waits as usual.
    db().setBusyTimeout(kDefaultBusyTimeoutMs);

    importDroppedPackages(*m_dm);
    // All five come in drop order, numbered 1 to 5, as though the failed attempt never happened.
    EXPECT_EQ(titlesWithOrder(), "item 01 item 12 item 23 item 34 item 45 ");
    EXPECT_TRUE(packageFiles().isEmpty());
    // ImportedPackages holds the names of imported packages; it is checked right after the import.
    SqliteStatement names(db(), "SELECT count(*) FROM ImportedPackages");
    ASSERT_TRUE(names.step());
    EXPECT_EQ(names.columnInt(0), 0) << "names are forgotten once their files are gone";
}

// A package whose file cannot be deleted (a read-only DropData folder) is
// imported once, reported once, and never imported again; once the file can
// go, it goes without a second import.
TEST_F(WorkPadTest, APackageThatCannotBeDeletedIsReportedOnceAndNeverImportedAgain)
{
    TestMessages messages;
    // The returned path must appear in the error text.
    const std::string file = drop(3, "stuck");
    UndeletableFolder readOnly(QString::fromStdString(m_folder + "DropData"));
    importDroppedPackages(*m_dm);
    // The row is there although its file could not be deleted, and the one message is an error
    // that names the file.
    EXPECT_EQ(titlesWithOrder(), "stuck1 ");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
    EXPECT_NE(messages.shown[0].text.find(file), std::string::npos) << messages.shown[0].text;

    // Two more imports: the recorded name keeps the stuck file from becoming a second row or a
    // second message.
    for (int i = 0; i < 2; ++i) {
        importDroppedPackages(*m_dm);
        EXPECT_EQ(titlesWithOrder(), "stuck1 ") << "never imported again";
    }
    EXPECT_EQ(messages.shown.size(), 1u) << "reported once";
    EXPECT_EQ(packageFiles().size(), 1);

    readOnly.release();
    // Clearing first removes the row from the first import, so any re-import would show as a new
    // row.
    clearWorkPad(*m_dm);
    // The file still in DropData is now deleted without becoming a row and without another
    // message.
    importDroppedPackages(*m_dm);
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(packageFiles().isEmpty());
    EXPECT_EQ(messages.shown.size(), 1u);
}

// Clear Collected Items: rows and package files go, nothing is uploaded.
TEST_F(WorkPadTest, DiscardDeletesRowsAndPackagesWithoutUpload)
{
    TestMessages messages;
    bool uploaded = false;
    // Records whether anything was handed to the uploader. A type-2 package would otherwise go to
    // it, as DroppedFilesBecomeOneRowPerUpload shows.
    setWorkPadUploader([&](std::vector<std::string> &) { uploaded = true; });
    add(3, "row");
    drop(3, "text");
    // A type-2 drop whose content is a CRLF-ended list of local files.
    drop(2, "Dropped File", "", "", "/home/u/a.png\r\n");
    discardCollectedItems(*m_dm);
    EXPECT_FALSE(uploaded);
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(packageFiles().isEmpty());
    EXPECT_TRUE(messages.shown.empty());

    // Files that cannot go are reported and are not collected later.
    drop(3, "stuck");
    {
        // The folder is released at the end of this block.
        UndeletableFolder readOnly(QString::fromStdString(m_folder + "DropData"));
        discardCollectedItems(*m_dm);
        // The undeletable file gives exactly one message, and the import that follows adds no row
        // for it.
        ASSERT_EQ(messages.shown.size(), 1u);
        importDroppedPackages(*m_dm);
        EXPECT_TRUE(rows().empty());
    }
}

// Without the user interface a held lock is given up after the wait: the
// blank post opens, the items stay for later, and no box shows.
TEST_F(WorkPadTest, WithoutTheUserInterfaceAHeldLockIsGivenUp)
{
    // Removing the UI first makes this the no-interface case.
    removeStoreUi();
    drop(3, "waiting", "", "", "<B>waiting</B>");
    QProcess holder;
    // The worker, started with "hold", prints "held" once it has the WorkPad lock; reading that
    // line means the lock is taken.
    holder.start(installProgramInto(m_dir.path(), QStringLiteral(WORKPAD_WORKER)), {QStringLiteral("hold")});
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readLine().trimmed(), "held");

    TestMessages messages;
    // composed is false and no message is shown; the blank post comes back and the package stays
    // in DropData.
    const ComposedItems composed = composeCollectedItems(*m_dm);
    EXPECT_FALSE(composed.composed);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(composed.post.title, "");
    EXPECT_EQ(composed.post.html, blankPostHtml());
    EXPECT_EQ(packageFiles().size(), 1);

    // Closing the holder's input is what makes it let go and end here.
    holder.closeWriteChannel();
    EXPECT_TRUE(holder.waitForFinished(30000));
}

// The editor started to compose waits a few seconds for another window that
// holds the WorkPad lock, then says so; the user may retry or give up.
TEST_F(WorkPadTest, AHeldLockIsWaitedForAFewSecondsThenTheUserDecides)
{
    drop(3, "waiting", "", "", "<B>waiting</B>");
    QProcess holder;
    holder.start(installProgramInto(m_dir.path(), QStringLiteral(WORKPAD_WORKER)), {QStringLiteral("hold")});
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readLine().trimmed(), "held");

    // Runs onRetry after the recorded answer is chosen and before it is returned, so the holder
    // lets go exactly between the question and the retry.
    struct Answers : TestMessages
    {
        std::function<void()> onRetry;
        QMessageBox::StandardButton show(const MessageRequest &request) override
        {
            const QMessageBox::StandardButton answer = TestMessages::show(request);
            if (answer == QMessageBox::Retry && onRetry)
                onRetry();
            return answer;
        }
    } messages;

    // Giving up: a blank post, the items stay for later.
    messages.answers = {QMessageBox::Cancel};
    QElapsedTimer waited;
    waited.start();
    const ComposedItems givenUp = composeCollectedItems(*m_dm);
    EXPECT_FALSE(givenUp.composed);
    // The call waits at least kWorkPadLockWaitMs, with 100 ms of slack for the timer, and asks
    // well within 10 s.
    EXPECT_GE(waited.elapsed(), kWorkPadLockWaitMs - 100);
    EXPECT_LT(waited.elapsed(), 10000);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(messages.shown[0].buttons, QMessageBox::Retry | QMessageBox::Cancel);
    const std::string text = messages.shown[0].text;
    // rfind with a start of 0 checks that the text begins with this sentence. The sentence carries
    // the holder's process id and the full lock path.
    EXPECT_EQ(text.rfind("Another Pelora window is composing the collected items (process "
                             + std::to_string(holder.processId()) + " holds the lock file " + m_dm->dataFolder()
                             + "WorkPad.lock).",
                         0),
              0u)
        << text;
    EXPECT_EQ(givenUp.post.html, blankPostHtml());
    EXPECT_EQ(givenUp.post.title, "");
    EXPECT_EQ(packageFiles().size(), 1);

    // Retrying after the other window let go composes the items.
    messages.answers = {QMessageBox::Retry};
    // Retry is answered only after the holder has ended, so the retried attempt finds the lock
    // free.
    messages.onRetry = [&] {
        holder.closeWriteChannel();
        EXPECT_TRUE(holder.waitForFinished(30000));
    };
    const ComposedItems retried = composeCollectedItems(*m_dm);
    EXPECT_TRUE(retried.composed);
    // Deletion of the used packages is finished before checking that DropData is empty.
    finishPackageDeletions();
    // One message per call: the retried call asked once, and the Retry then succeeded.
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(retried.post.title, "waiting");
    EXPECT_NE(retried.post.html.find("waiting"), std::string::npos);
    EXPECT_TRUE(packageFiles().isEmpty());
    EXPECT_TRUE(rows().empty());
}

// A process killed between making the lock file and writing its number into
// it leaves a file that names no owner. Once its maker has had time to write,
// it is taken for what it is, or nothing collected could be composed again;
// before that, a maker may still be writing, and the lock is busy.
TEST_F(WorkPadTest, ALockFileLeftWithoutOwnerIsTakenOver)
{
    // An empty lock file is made, as though its maker had been stopped before writing.
    const QString path = QString::fromStdString(m_dm->dataFolder()) + QStringLiteral("WorkPad.lock");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A fresh file with no owner reads as busy. The lock is built with 0 as its second argument.
    EXPECT_THROW(WorkPadLock(*m_dm, 0), WorkPadBusy) << "a file just made may still get its owner";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The file's modification time is set 60 seconds back, so it counts as old.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    // The temporary lock is built and destroyed within this statement, which is why its file is
    // already gone on the next line.
    EXPECT_NO_THROW(WorkPadLock(*m_dm, 0));
    EXPECT_FALSE(QFile::exists(path)) << "the lock was let go again";
}

// A lock that cannot be used is no "other window": it is an ordinary
// failure (an error box, never the crash report) that names the lock file
// and the system's reason, and everything collected stays: the rows, and
// the package files for the next time.
TEST_F(WorkPadTest, ALockThatCannotBeUsedIsAnOrdinaryErrorAndLosesNothing)
{
    // The path every error must name.
    const std::string lockPath = m_dm->dataFolder() + "WorkPad.lock";
    // One way of spoiling the lock: how to cause it, words the error must contain, and how to undo
    // it.
    struct Row
    {
        const char *name;
        std::function<void()> spoil;
        std::string words;
        std::function<void()> repair;
    };
    // Held outside the lambdas so that spoil can create the undeletable folder and repair can
    // release it.
    std::unique_ptr<UndeletableFolder> readOnly;
    const QString dataFolder = QString::fromStdString(m_dm->dataFolder());
    // A root user is stopped by chattr's immutable flag, which gives "Operation not permitted";
    // any other user gets "Permission denied".
    const Row rows[] = {
        {"data folder that cannot be written", [&] { readOnly = std::make_unique<UndeletableFolder>(dataFolder); },
         ": " + std::string(::geteuid() == 0 ? "Operation not permitted" : "Permission denied") + ".",
         [&] { readOnly.reset(); }},
        {"lock that is a folder", [&] { ASSERT_TRUE(QDir().mkdir(QString::fromStdString(lockPath))); },
         " is not a file but a folder", [&] { QDir().rmdir(QString::fromStdString(lockPath)); }},
    };
    // Each of these three operations is run under each spoiled state, six runs in all.
    const std::pair<const char *, std::function<void()>> operations[] = {
        {"import", [&] { importDroppedPackages(*m_dm); }},
        {"Clear Collected Items", [&] { discardCollectedItems(*m_dm); }},
        {"lock", [&] { WorkPadLock lock(*m_dm, 0); }},
    };
    add(3, "collected row");
    const std::string package = drop(3, "collected package");
    for (const Row &r : rows) {
        for (const auto &[operation, run] : operations) {
            // Labels each failure with its state and operation, such as "lock that is a folder,
            // import".
            const std::string row = std::string(r.name) + ", " + operation;
            r.spoil();
            try {
                run();
                ADD_FAILURE() << row << ": no error";
            } catch (const WorkPadBusy &) {
                ADD_FAILURE() << row << ": taken for a lock held by another window";
            } catch (const std::exception &e) {
                EXPECT_TRUE(isOrdinaryFailure(std::current_exception())) << row << ": " << e.what();
                EXPECT_NE(std::string(e.what()).find(lockPath), std::string::npos) << row << ": " << e.what();
                EXPECT_NE(std::string(e.what()).find(r.words), std::string::npos) << row << ": " << e.what();
                // "process 0" would mean the text of the held-by-another-window message with no
                // real owner.
                EXPECT_EQ(std::string(e.what()).find("process 0"), std::string::npos) << row << ": " << e.what();
            }
            // After each repair, the added row and the saved package must both still be there.
            r.repair();
            EXPECT_EQ(titlesWithOrder(), "collected row1 ") << row;
            EXPECT_TRUE(QFile::exists(QString::fromStdString(package))) << row;
        }
    }
    // Repaired, the same items are collected as ever.
    importDroppedPackages(*m_dm);
    // Once every state is repaired, the package waiting in DropData is imported after the row.
    EXPECT_EQ(titlesWithOrder(), "collected row1 collected package2 ");
}

// A package larger than any drop makes is refused with a message naming it,
// kept in its folder, and the other items are collected.
TEST_F(WorkPadTest, APackageOverTheWritersLimitIsReportedAndKept)
{
    TestMessages messages;
    drop(3, "small");
    const QString big = QString::fromStdString(m_folder + "DropData/{BIG}.pcp");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the limit. Resizing makes a sparse file, so no data is written.
        ASSERT_TRUE(f.resize(qint64(kMaxPackageFileBytes) + 1)); // sparse: nothing is written
    }
    importDroppedPackages(*m_dm);
    // The small package is imported; the big one stays under its own name, with one error naming
    // its full path.
    EXPECT_EQ(titlesWithOrder(), "small1 ");
    EXPECT_EQ(packageFiles(), QStringList{QStringLiteral("{BIG}.pcp")});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
    EXPECT_NE(messages.shown[0].text.find(big.toStdString() + " is too large to read"), std::string::npos)
        << messages.shown[0].text;
}

// Two rows: an HTML item with a source URL, and a link carrying the comment "Nice". Each seed
// style's body is checked byte for byte.
TEST_F(WorkPadTest, SeedStylesComposeByteExact)
{
    const std::string body = "<DIV>Hello <b>world</b></DIV>";
    const std::string link = "<A HREF=\"http://a.example/x\" TARGET=\"_blank\">Link</A>";
    const std::string src = "http://src.example/page";
    const std::string iu = "http://a.example/x";
    add(3, "Hello", "", src, "<HTML><HEAD></HEAD><BODY>" + body + "</BODY></HTML>");
    add(1, "Link", iu, "", "", "Nice");

    const std::string detailedRow = "<TR><TD width=30>&nbsp;</TD><TD bgcolor=#ffff99><font size=-1>";
    // Builds the Detailed style's block for one item: its content, then a table of Title, the URL
    // rows, Keywords and Categories.
    auto detailed = [&](const std::string &content, const std::string &title, const std::string &urlRows) {
        return "<DIV>" + content + "</DIV><TABLE WIDTH=100% CELLSPACING=0>" + detailedRow + "Title : <strong>" + title
               + "</strong></font></TD></TR>" + urlRows + detailedRow + "Keywords : kw</font></TD></TR>" + detailedRow
               + "Categories : Fun</font></TD></TR></TABLE>";
    };
    struct Case
    {
        const char *style;
        std::string body;
    };
    const Case cases[] = {
        {"Simple", "<DIV>" + body + "</DIV>" + kSep + "<DIV>" + link + "</DIV>"},
        {"Source URL", "<DIV>" + body + "</DIV><DIV><em><font size=-1>Source URL : <A HREF=\"" + src
                           + "\" target=\"_blank\">" + src + "</A></font></em></DIV>" + kSep + "<DIV>" + link
                           + "</DIV>"},
        {"Reporter", "<DIV></DIV><BLOCKQUOTE><font size=-1><EM><DIV>" + body
                         + "</DIV><DIV align=right>Source : <A HREF=\"" + src + "\" target=\"_blank\">" + src
                         + "</A></DIV></EM></font></BLOCKQUOTE>" + kSep
                         + "<DIV><DIV>Nice</DIV>\r\n</DIV><BLOCKQUOTE><font size=-1><EM><DIV>" + link
                         + "</DIV></EM></font></BLOCKQUOTE>"},
        {"Detailed", detailed(body, "Hello",
                              detailedRow + "Source URL : <A HREF=\"" + src + "\" target=\"_blank\">" + src
                                  + "</A></font></TD></TR>")
                         + kSep
                         + detailed(link, "Link",
                                    detailedRow + "Item URL : <A HREF=\"" + iu + "\" target=\"_blank\">" + iu
                                        + "</A></font></TD></TR>")},
        // No separator in these two: their rows stand in one table.
        {"Blue", "<TR><TD bgcolor=#316ac5 align=center><STRONG><FONT COLOR=#edf5fc>Hello</FONT></STRONG></TD></TR>"
                 "<TR><TD bgcolor=#a4c4eb>Source URL - <A HREF=\""
                     + src + "\" target=\"_blank\">" + src + "</A></TD></TR><TR><TD>" + body + "</TD></TR>"
                     + "<TR><TD bgcolor=#316ac5 align=center><STRONG><FONT COLOR=#edf5fc>Link</FONT></STRONG></TD></TR>"
                       "<TR><TD>"
                     + link + "</TD></TR>"},
        {"Elegant",
         "<TR><TD bgcolor=#777891 align=center><STRONG><FONT COLOR=#ffffff face=\"Monotype Corsiva\" size=+2>Hello"
         "</FONT></STRONG></TD></TR><TR><TD>Source URL - <A HREF=\""
             + src + "\" target=\"_blank\">" + src + "</A></TD></TR><TR><TD>" + body + "</TD></TR>"
             + "<TR><TD bgcolor=#777891 align=center><STRONG><FONT COLOR=#ffffff face=\"Monotype Corsiva\" size=+2>"
               "Link</FONT></STRONG></TD></TR><TR><TD>"
             + link + "</TD></TR>"},
    };
    for (const Case &c : cases) {
        // Each case overwrites the same current style, so the cases need no reset between them.
        useStyle(c.style);
        const auto [title, html] = compose();
        // The title is the first row's title in every style.
        EXPECT_EQ(title, "Hello") << c.style;
        EXPECT_EQ(html, kHead + c.body + kTail) << c.style;
    }
}

// Each case starts from an empty WorkPad and adds rows titled "t" with the given type and content.
TEST_F(WorkPadTest, EmptyAndSkippedItems)
{
    struct Item
    {
        int type;
        std::string content;
    };
    struct Case
    {
        const char *name;
        std::vector<Item> items;
        std::string body;
    };
    const Case cases[] = {
        {"an item of no known type leaves no trace",
         {{3, "<B>one</B>"}, {-1, "<B>skipped</B>"}, {3, "<B>three</B>"}},
         "<DIV><B>one</B></DIV>" + kSep + "<DIV><B>three</B></DIV>"},
        {"an image alone keeps its HTML", {{3, "<IMG SRC=\"x.png\">"}}, "<DIV><IMG SRC=\"x.png\"></DIV>"},
        {"nothing visible gives the empty paragraph", {{3, ""}, {3, "<P> </P>"}}, "<DIV>&nbsp;</DIV>"},
        {"only unknown types give the empty paragraph", {{0, "<B>folder</B>"}, {7, "x"}}, "<DIV>&nbsp;</DIV>"},
    };
    for (const Case &c : cases) {
        clearWorkPad(*m_dm);
        for (const Item &item : c.items)
            add(item.type, "t", "", "", item.content);
        // Content with nothing visible, or only types the composer does not know, such as 0 and 7,
        // gives the empty paragraph, which equals kSep.
        EXPECT_EQ(compose().second, kHead + c.body + kTail) << c.name;
    }
}

TEST_F(WorkPadTest, PoweredByBlockFollowsTheSetting)
{
    // With the setting off, an empty post is kHead, kSep and only the body's close.
    programSettings()->includePoweredBy = false;
    EXPECT_EQ(compose(), std::make_pair(std::string(), std::string(kHead + kSep + "\r\n</BODY></HTML>")));
    add(1, "L", "http://l/");
    EXPECT_EQ(compose().second, kHead + "<DIV><A HREF=\"http://l/\" TARGET=\"_blank\">L</A></DIV>\r\n</BODY></HTML>");
    // Set back before the last check, which expects the full kTail on the blank post.
    programSettings()->includePoweredBy = true;
    clearWorkPad(*m_dm);
    EXPECT_EQ(compose().second, kHead + kSep + kTail);
}

// Each case starts again from A1 to E5 and moves one row, or an unknown id, to a position.
TEST_F(WorkPadTest, MovesKeepPositionsDistinct)
{
    struct Case
    {
        const char *name;
        // For '?', no row matches, so the id stays -1.
        char row; // '?' for an id no row has
        int position;
        std::string result;
    };
    // Tracing "B to 4": B leaves 2, so C and D move up to 2 and 3, and B takes 4. An unknown id at
    // 3 shifts C, D and E down one, so 3 stays free and the last order becomes 6. Positions 0 and
    // 6 make no gap.
    const Case cases[] = {
        {"B to 4", 'B', 4, "A1 C2 D3 B4 E5 "},
        {"D to 2", 'D', 2, "A1 D2 B3 C4 E5 "},
        {"an existing row to 0 goes last", 'B', 0, "A1 C2 D3 E4 B5 "},
        {"an existing row past the end goes last", 'A', 9, "B1 C2 D3 E4 A5 "},
        {"to its own place", 'C', 3, "A1 B2 C3 D4 E5 "},
        {"a gap at 3 for a row to come", '?', 3, "A1 B2 C4 D5 E6 "},
        {"no gap at 0", '?', 0, "A1 B2 C3 D4 E5 "},
        {"no gap past the end", '?', 6, "A1 B2 C3 D4 E5 "},
    };
    for (const Case &c : cases) {
        clearWorkPad(*m_dm);
        for (const char *t : {"A", "B", "C", "D", "E"})
            add(3, t);
        int64_t id = -1;
        for (const DataRow &r : rows())
            if (r.asText(dbField::Title) == std::string(1, c.row))
                id = r.asInt(dbField::UniqueID);
        moveWorkPadItem(db(), id, c.position);
        EXPECT_EQ(titlesWithOrder(), c.result) << c.name;
        // Only the gap case raises the last RecordOrder to 6.
        EXPECT_EQ(lastRecordOrder(db()), c.result == "A1 B2 C4 D5 E6 " ? 6 : 5) << c.name;
    }
    // recordOrderOf gives 0 for an id that no row has.
    EXPECT_EQ(recordOrderOf(db(), -1), 0);
    // After the last case the rows are A1 to E5, so the second row has order 2.
    EXPECT_EQ(recordOrderOf(db(), rows()[1].asInt(dbField::UniqueID)), 2);

    // A new item at a position opens the gap for itself.
    add(3, "X", "", "", "", "", 2);
    EXPECT_EQ(titlesWithOrder(), "A1 X2 B3 C4 D5 E6 ");
    add(3, "Y", "", "", "", "", 99);
    EXPECT_EQ(rows().back().asText(dbField::Title), "Y");
    EXPECT_EQ(lastRecordOrder(db()), 7);
}

TEST_F(WorkPadTest, DroppedFilesBecomeOneRowPerUpload)
{
    add(3, "first");
    add(3, "second");
    // Three files in a CRLF-ended list; the trailing CRLF makes no empty fourth line.
    const std::string list = "/home/u/a.png\r\n/home/u/notes.txt\r\n/home/u/c d.JPEG\r\n";
    const std::string path = drop(2, "Dropped File", "", "", list);

    // Without an uploader the files cannot go anywhere yet: the package waits.
    importDroppedPackages(*m_dm);
    EXPECT_EQ(rows().size(), 2u);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));

    std::vector<std::string> handed;
    setWorkPadUploader([&](std::vector<std::string> &lines) {
        handed = lines;
        // The uploader's lines are replaced by URLs, one per path. An empty string means that
        // upload was cancelled, and it gives no row.
        lines = {"http://blog.example/up/a.png", "", "http://blog.example/up/c_d.jpeg"}; // the second cancelled
    });
    importDroppedPackages(*m_dm);
    EXPECT_EQ(handed, (std::vector<std::string>{"/home/u/a.png", "/home/u/notes.txt", "/home/u/c d.JPEG"}));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    const std::vector<DataRow> r = rows();
    ASSERT_EQ(r.size(), 4u);
    // Each title is the last part of the uploaded URL, such as "c_d.jpeg", while the local path
    // stays as SourceURL.
    EXPECT_EQ(titlesWithOrder(), "first1 second2 a.png3 c_d.jpeg4 ");
    EXPECT_EQ(r[2].asInt(dbField::ItemType), 4);
    EXPECT_EQ(r[2].asText(dbField::ItemURL), "http://blog.example/up/a.png");
    EXPECT_EQ(r[2].asText(dbField::SourceURL), "/home/u/a.png");
    EXPECT_EQ(r[3].asText(dbField::SourceURL), "/home/u/c d.JPEG");
    EXPECT_EQ(r[3].asText(dbField::PreviewText), "");
    EXPECT_TRUE(r[3].isNull(dbField::HTMLContent));
    EXPECT_TRUE(r[3].isNull(dbField::BlobContent));

    // Non-image files become links.
    setWorkPadUploader([](std::vector<std::string> &lines) {
        for (std::string &line : lines)
            line = "http://blog.example/up/" + line.substr(line.rfind('/') + 1);
    });
    drop(2, "Dropped File", "", "", "/tmp/readme.txt\r\n");
    importDroppedPackages(*m_dm);
    // A non-image file becomes a Hyperlink row, type 1, appended at order 5 after the four rows.
    EXPECT_EQ(rows().back().asInt(dbField::ItemType), 1);
    EXPECT_EQ(rows().back().asInt(dbField::RecordOrder), 5);
}

TEST_F(WorkPadTest, PackagesThatDoNotLoadStayInPlace)
{
    const QString folder = QString::fromStdString(m_folder + "DropData/");
    // Three packages that do not load (not a package, empty, and unclosed XML) beside one
    // well-formed XML package and a file of another kind.
    writeFileBytes(folder + "{BAD}.pcp", "not a package");
    writeFileBytes(folder + "{EMPTY}.pcp", "");
    writeFileBytes(folder + "{BROKEN}.pxp", "<ITEM><TITLE>open");
    writeFileBytes(folder + "{GOOD}.pxp",
                   "<ITEM><FILE_TYPE>1</FILE_TYPE><TITLE>From XML</TITLE><ITEM_URL>http://x/</ITEM_URL></ITEM>");
    writeFileBytes(folder + "notes.txt", "left alone");
    const std::string good = drop(3, "Binary", "", "", "<B>b</B>");

    importDroppedPackages(*m_dm);
    QStringList left = packageFiles();
    left.sort();
    // Only the failed packages and the foreign file stay. Both good formats are imported, the .pxp
    // XML one and the saved binary one.
    EXPECT_EQ(left, (QStringList{"notes.txt", "{BAD}.pcp", "{BROKEN}.pxp", "{EMPTY}.pcp"}));
    std::vector<std::string> titles;
    for (const DataRow &r : rows())
        titles.push_back(r.asText(dbField::Title));
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Binary", "From XML"}));
    EXPECT_EQ(m_dm->packager().item().itemType, -1) << "the packager is cleared after the import";
}

TEST_F(WorkPadTest, ImportedRowsKeepThePackageDate)
{
    const QDateTime dropped(QDate(2021, 3, 4), QTime(5, 6, 7));
    // The packager's clock returns days; the package is stamped with the given date.
    m_dm->packager().setClock([&] { return dateTimeToDays(dropped); });
    drop(3, "dated");
    // A clock of 0.0 gives a package with no date, so its row takes the time of the import.
    m_dm->packager().setClock([] { return 0.0; });
    drop(3, "undated");
    // These bounds, 1 ms either side of the import, frame the creation date expected for the
    // undated row.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    importDroppedPackages(*m_dm);
    const QDateTime after = QDateTime::currentDateTime().addMSecs(1);
    const std::vector<DataRow> r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(std::get<QDateTime>(r[0].get(dbField::CreationDate)), dropped);
    const QDateTime now = std::get<QDateTime>(r[1].get(dbField::CreationDate));
    EXPECT_TRUE(now >= before && now <= after) << now.toString().toStdString();
}

// The current style gets its own source-URL and item-URL templates, and one WorkPad row is filled
// in; each case expands one template for it.
TEST_F(WorkPadTest, TemplateTags)
{
    DataRow style = *readRow(db(), dbTable::PublishStyles, m_dm->currentPublishStyle());
    style.set(dbField::HTMLItemTplSrcURL, std::string("[<#sourceurl>]"));
    style.set(dbField::HTMLItemTplItemURL, std::string("{<#ItemUrl>|<#HTMLContent>}"));
    DataRow row = doNewRecord(dbTable::WorkPad);
    row.set(dbField::Title, std::string("A \"quoted\" <title> & more"));
    row.set(dbField::ItemURL, std::string("http://x/?q=\"<a>\""));
    row.set(dbField::HTMLContent, std::string("<HTML><BODY><B>body</B></BODY></HTML>"));
    row.set(dbField::Comments, std::string("line1\r\nline2"));
    row.set(dbField::CreationDate, QDateTime(QDate(2020, 1, 2), QTime(15, 4)));
    row.set(dbField::RecordOrder, int64_t{7});
    row.set(dbField::ItemType, std::monostate{});

    struct Case
    {
        const char *name;
        std::string tmpl;
        std::string expected;
        std::optional<int64_t> itemType = std::nullopt;
        int64_t anchor = 0;
    };
    // Tag names ignore case. A null item type is named Hyperlink, yet its HTMLContent is the body.
    // Titles are escaped one way in links and another in ALT text, and URL quotes become %22.
    const Case cases[] = {
        {"null item type shows Hyperlink", "<#ItemType>", "Hyperlink"},
        {"item type 3", "<#itemtype>", "HTML", 3},
        {"item type -1", "<#ITEMTYPE>", "", -1},
        {"HTML item gives its body", "<#HTMLContent>", "<B>body</B>", 3},
        {"null item type gives the body", "<#HTMLContent>", "<B>body</B>"},
        {"link", "<#HTMLContent>",
         "<A HREF=\"http://x/?q=%22<a>%22\" TARGET=\"_blank\">A \"quoted\" &lt;title&gt; & more</A>", 1},
        {"embedded file", "<#HTMLContent>", "Embedded File", 2},
        {"image", "<#HTMLContent>", "<IMG SRC=\"http://x/?q=%22<a>%22\" ALT=\"A &quot;quoted&quot; <title> & more\">",
         4},
        {"image as anchor", "<#HTMLContent>",
         "<A HREF=\"http://x/?q=%22<a>%22\" TARGET=\"_blank\">A \"quoted\" &lt;title&gt; & more</A>", 4, 1},
        {"item URL through its template, expanded without handler", "<#ItemURL>",
         "{http://x/?q=%22%3Ca%3E%22|<HTML><BODY><B>body</B></BODY></HTML>}"},
        {"an empty source URL stays empty", "(<#SourceURL>)", "()"},
        {"comments as paragraphs", "<#Comments>", "<DIV>line1</DIV>\r\n<DIV>line2</DIV>\r\n"},
        {"thumbnail", "<#ThumbNail>", "Thumbnail not yet supported."},
        {"plain text is escaped", "<#Title>", "A &quot;quoted&quot; &lt;title&gt; & more"},
        {"integers and dates", "<#RecordOrder> <#CreationDate>", "7 01/02/2020 3:04 PM"},
        {"a tag with parameters has no column text", "<#Title size=2 name=\"a b\">|<#RecordOrder x=1>", "|"},
        {"no such column", "a<#Nothing>b<#>c", "abc"},
        {"binary columns have no text", "<#BlobContent>", ""},
        {"an unclosed tag stays text", "x <#Title", "x <#Title"},
        {"a quoted > inside parameters", "<#Title a=\">\">!", "!"},
    };
    // The item type and ShowIMGAsAnchor are set again for every case, so no case inherits them
    // from the one before.
    for (const Case &c : cases) {
        if (c.itemType)
            row.set(dbField::ItemType, *c.itemType);
        else
            row.set(dbField::ItemType, std::monostate{});
        row.set(dbField::ShowIMGAsAnchor, c.anchor);
        EXPECT_EQ(expandTemplate({ProducerKind::WorkPad, row, style}, c.tmpl), c.expected) << c.name;
    }

    // Once the source URL is set, the style's source-URL template wraps it in brackets for the
    // WorkPad producer.
    row.set(dbField::SourceURL, std::string("http://s/"));
    EXPECT_EQ(expandTemplate({ProducerKind::WorkPad, row, style}, "<#SourceURL>"), "[http://s/]");
    EXPECT_EQ(expandTemplate({ProducerKind::WorkPad2, row, style}, "<#SourceURL>|<#Comments>"), "http://s/|line1\r\nline2")
        << "the second producer has no handler";
    // The Library producer takes its source-URL template from HTMLPrvSourceURL instead.
    style.set(dbField::HTMLPrvSourceURL, std::string("<<#SourceURL>>"));
    EXPECT_EQ(expandTemplate({ProducerKind::Library, row, style}, "<#SourceURL>"), "<http://s/>");
}

TEST(WorkPadNames, ItemTypesAndFiles)
{
    // Codes outside 0 to 4, such as -1 and 5, have no name.
    const std::pair<int, const char *> names[] = {{-1, ""},         {0, "Folder"},
                                                  {1, "Hyperlink"}, {2, "Embedded File"},
                                                  {3, "HTML"},      {4, "Image Link"},
                                                  {5, ""}};
    for (const auto &[code, name] : names)
        EXPECT_EQ(itemTypeName(code), name) << code;
    const std::pair<const char *, int> files[] = {{"photo.JPEG", 4},      {"/a/b.gif", 4},  {"x.Png", 4},
                                                  {"c:\\pics\\y.jpg", 4}, {"notes.txt", 1}, {"noextension", 1},
                                                  {"/dir.png/file", 1},   {"a.jpeg.txt", 1}};
    for (const auto &[file, type] : files)
        EXPECT_EQ(itemTypeForFile(file), type) << file;
}

// Two editor processes that start composing at once: the lock file makes
// each package go into the WorkPad exactly once.
TEST(WorkPadProcesses, TwoImportsTakeEachPackageOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString() + "/";
    const QString worker = installProgramInto(dir.path(), QStringLiteral(WORKPAD_WORKER));
    // Sixty packages give the two processes time to overlap.
    constexpr int kPackages = 60;
    {
        ContentPackager packager(folder + "DropData/");
        for (int i = 0; i < kPackages; ++i)
            packager.savePackage(packager.buildPackage(3, "item " + std::to_string(i), "", "", "", "", "<B>x</B>"));
    }
    QProcess a, b;
    // Started without arguments, each worker runs its default import.
    a.start(worker, {});
    b.start(worker, {});
    ASSERT_TRUE(a.waitForFinished(60000));
    ASSERT_TRUE(b.waitForFinished(60000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();

    SqliteDatabase db(QString::fromStdString(folder + "Data/PLRDB.sqlite"));
    // Sixty rows with sixty distinct titles and orders, from 1 up to 60, mean each package was
    // imported once and the orders have no gaps.
    SqliteStatement s(db, "SELECT count(*), count(DISTINCT Title), count(DISTINCT RecordOrder), min(RecordOrder), "
                          "max(RecordOrder) FROM WorkPad");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.columnInt(0), kPackages);
    EXPECT_EQ(s.columnInt(1), kPackages);
    EXPECT_EQ(s.columnInt(2), kPackages);
    EXPECT_EQ(s.columnInt(3), 1);
    EXPECT_EQ(s.columnInt(4), kPackages);
    EXPECT_TRUE(QDir(QString::fromStdString(folder + "DropData")).entryList(QDir::Files).isEmpty());
}

// An editor of the collected items in a process of its own (the worker).
class EditorProcess
{
public:
    // Starts the worker with the given arguments and waits up to 10 s for it to start.
    EditorProcess(const QString &worker, const char *name, const QStringList &args)
        : m_name(name)
    {
        m_process.start(worker, args);
        EXPECT_TRUE(m_process.waitForStarted(10000)) << name;
    }
    ~EditorProcess()
    {
        // Kills any worker still running, so a failing test leaves no process behind.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    const char *name() const { return m_name; }
    // True once the process said `line` (a line of its own), or ended when
    // `orEnded`; false after the time-out.
    bool waitForLine(const QByteArray &line, bool orEnded = false, int ms = 60000)
    {
        // Output is gathered across calls and polled every 50 ms until the deadline.
        QDeadlineTimer deadline(ms);
        for (;;) {
            m_output += m_process.readAllStandardOutput();
            // Matches only a whole line, at the start or after a newline, so "asked" inside some
            // longer line does not count.
            if (m_output.startsWith(line + '\n') || m_output.contains('\n' + line + '\n'))
                return true;
            if (orEnded && m_process.state() == QProcess::NotRunning)
                return true;
            if (deadline.hasExpired())
                return false;
            m_process.waitForReadyRead(50);
        }
    }
    // Closing the worker's input is the signal that lets it go on and end.
    void letGo() { m_process.closeWriteChannel(); }
    void kill()
    {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
        EXPECT_TRUE(m_process.waitForFinished(10000)) << m_name;
    }
    // Waits for the end; the post's HTML, empty when it failed.
    void finish()
    {
        // Up to two minutes for the worker to end. It must then exit normally with code 0, and its
        // remaining output is kept for items().
        if (m_process.state() != QProcess::NotRunning) {
            EXPECT_TRUE(m_process.waitForFinished(120000)) << m_name;
        }
        m_output += m_process.readAllStandardOutput();
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit) << m_name;
        EXPECT_EQ(m_process.exitCode(), 0) << m_name << ": " << m_process.readAllStandardError().toStdString();
        // Set only here, so killed editors are never counted in items().
        m_finished = true;
    }
    bool finished() const { return m_finished; }
    // The items of its post, by number.
    std::vector<int> items() const
    {
        std::vector<int> found;
        // Reads back each composed marker: "<B>item-07</B>" gives 7.
        static const QRegularExpression re(QStringLiteral("<B>item-(\\d+)</B>"));
        for (auto it = re.globalMatch(QString::fromUtf8(m_output)); it.hasNext();)
            found.push_back(it.next().captured(1).toInt());
        return found;
    }

private:
    const char *m_name;
    QProcess m_process;
    QByteArray m_output;
    bool m_finished = false;
};

// An editor whose window is slow to open has composed, and its package files
// are deleted behind it; until that deletion is settled (on its event loop)
// it keeps the WorkPad lock: a second editor is asked to wait, and gets the
// lock once the first has settled.
TEST(WorkPadProcesses, TheCleanUpKeepsTheLockUntilItsDeletionsAreSettled)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString() + "/";
    const QString worker = installProgramInto(dir.path(), QStringLiteral(WORKPAD_WORKER));
    {
        ContentPackager packager(folder + "DropData/");
        // Twenty packages for A to compose.
        for (int i = 0; i < 20; ++i)
            packager.savePackage(packager.buildPackage(3, "item " + std::to_string(i), "", "", "", "", "<B>x</B>"));
    }
    EditorProcess a(worker, "A", {QStringLiteral("compose"), QStringLiteral("slow-window")});
    // A has composed but holds its window back with "slow-window", so its deletion is not settled
    // yet.
    ASSERT_TRUE(a.waitForLine("composed"));
    // B asks once it has waited kWorkPadLockWaitMs, and answers Retry.
    EditorProcess b(worker, "B", {QStringLiteral("compose")});
    // B must ask within 30 s, proving that A still holds the lock.
    EXPECT_TRUE(b.waitForLine("asked", false, 30000)) << "B got the lock before A's deletion was settled";
    // A lets go first; B then finishes, and every file is gone.
    a.letGo();
    a.finish();
    b.finish();
    EXPECT_TRUE(QDir(QString::fromStdString(folder + "DropData")).entryList(QDir::Files).isEmpty());
}

// Editors composing in turn and overlapping, one whose clean-up is late, two
// killed between their commit and their deletions, and package files that
// cannot be deleted: every item of a fixed set is composed exactly once.
TEST(WorkPadProcesses, EditorsInTurnAndOverlappingComposeEachItemOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString() + "/";
    const QString worker = installProgramInto(dir.path(), QStringLiteral(WORKPAD_WORKER));
    const QString dropData = QString::fromStdString(folder + "DropData");
    ContentPackager packager(folder + "DropData/");
    constexpr int kItems = 30;
    int dropped = 0;
    // Each package's title and content carry a two-digit marker: the eighth drop is "item-07",
    // with content "<B>item-07</B>".
    const auto drop = [&](int count) {
        for (int i = 0; i < count; ++i, ++dropped) {
            char marker[32];
            std::snprintf(marker, sizeof marker, "item-%02d", dropped);
            packager.savePackage(packager.buildPackage(3, marker, "", "", "", "", std::string("<B>") + marker + "</B>"));
        }
    };
    const auto packageFiles = [&] { return QDir(dropData).entryList(QDir::Files).size(); };
    // Polls every 20 ms for up to 60 s until DropData holds `count` files.
    const auto waitForFiles = [&](qsizetype count) {
        QDeadlineTimer deadline(60000);
        while (packageFiles() != count && !deadline.hasExpired())
            QThread::msleep(20);
        return packageFiles() == count;
    };
    const QStringList compose = {QStringLiteral("compose")};
    std::vector<std::unique_ptr<EditorProcess>> editors;
    const auto start = [&](const char *name, const QStringList &args) -> EditorProcess & {
        editors.push_back(std::make_unique<EditorProcess>(worker, name, args));
        return *editors.back();
    };

    // A composes, and its window is slow to open: its files are gone, but
    // its clean-up has not run yet. B composes the next drops meanwhile,
    // whose files cannot be deleted.
    drop(6);
    EditorProcess &a = start("A", compose + QStringList{QStringLiteral("slow-window")});
    ASSERT_TRUE(a.waitForLine("composed"));
    // A's files are gone although its clean-up has not run.
    ASSERT_TRUE(waitForFiles(0));
    drop(6);
    {
        UndeletableFolder stuck(dropData);
        EditorProcess &b = start("B", compose);
        // B may also end without asking, which is why the ended case counts as well.
        ASSERT_TRUE(b.waitForLine("asked", true)) << "B neither ended nor asked for the lock";
        a.letGo();
        a.finish();
        b.finish();
        // Six files remain: B's drops, which could not be deleted.
        EXPECT_EQ(packageFiles(), 6) << "B's files stay";
    }

    // K1 is killed after its commit, before it deleted a file; C composes
    // after it.
    drop(6);
    {
        EditorProcess &k1 = start("K1", compose + QStringList{QStringLiteral("stop-after-commit")});
        ASSERT_TRUE(k1.waitForLine("committed"));
        k1.kill();
        // K1 committed but deleted nothing: B's six files and its own six stay. K1 is never
        // counted, so a later editor must compose what it committed.
        EXPECT_EQ(packageFiles(), 12);
    }
    start("C", compose).finish();
    // C removes all twelve: B's recorded files and K1's.
    EXPECT_EQ(packageFiles(), 0) << "C deleted what B and K1 had left";

    // K2 is killed after its commit while D, E and F wait for the lock; more
    // items are dropped while those three compose at once.
    drop(6);
    EditorProcess &k2 = start("K2", compose + QStringList{QStringLiteral("stop-after-commit")});
    ASSERT_TRUE(k2.waitForLine("committed"));
    EditorProcess &d = start("D", compose);
    EditorProcess &e = start("E", compose);
    EditorProcess &f = start("F", compose);
    // A short pause so D, E and F are waiting for the lock before K2 dies.
    QThread::msleep(100);
    k2.kill();
    // Six more are dropped while D, E and F compose at once.
    drop(6);
    d.finish();
    e.finish();
    f.finish();

    // G comes last and finds nothing left.
    start("G", compose).finish();
    // Five drops of six each make the thirty items of the set.
    ASSERT_EQ(dropped, kItems);

    // Markers are gathered only from editors that finished; killed ones never count.
    std::map<int, std::vector<std::string>> composedBy;
    for (const auto &editor : editors)
        if (editor->finished())
            for (int item : editor->items())
                composedBy[item].push_back(editor->name());
    for (int item = 0; item < kItems; ++item) {
        // operator[] adds an empty entry for an item no one composed; the size check then fails
        // for it.
        const std::vector<std::string> &by = composedBy[item];
        std::string names;
        for (const std::string &n : by)
            names += " " + n;
        EXPECT_EQ(by.size(), 1u) << "item " << item << " composed by" << names;
    }
    // The loop above has already added entries for items 0 to 29, so a size above 30 means a
    // marker outside the set.
    EXPECT_EQ(composedBy.size(), size_t(kItems)) << "no item outside the set";
    EXPECT_EQ(packageFiles(), 0);
    SqliteDatabase db(QString::fromStdString(folder + "Data/PLRDB.sqlite"));
    SqliteStatement s(db, "SELECT (SELECT count(*) FROM WorkPad), (SELECT count(*) FROM ImportedPackages)");
    ASSERT_TRUE(s.step());
    // Nothing is left behind: no WorkPad row and no recorded package name.
    EXPECT_EQ(s.columnInt(0), 0);
    EXPECT_EQ(s.columnInt(1), 0) << "every name is forgotten once its file is gone";
}

} // namespace
