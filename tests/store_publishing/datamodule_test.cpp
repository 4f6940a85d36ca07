/*
 * Exercises the data module against a throwaway program folder, plus the free helpers that sit
 * beside it. Each fixture test points the app paths into a temporary directory, creates program
 * settings and the store UI, and builds the module lazily through dm(), so a test can reset it and
 * open a second module over the same files. The tests check the first-start layout, new-row ids
 * and defaults, the password round trip, and how guarded() splits thrown errors between message
 * boxes and the crash reporter. They also show how a busy, read-only or unwritable database
 * becomes an error box rather than a crash report. Further tests cover file permissions, editor
 * launch arguments, blank post HTML, date texts and two processes opening one Data folder at once.
 */
#include "foundation/AppPaths.h"
#include "foundation/IdGenerator.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Schema.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/database/SqliteDatabase.h"
#include "store_publishing/blog/BlogManager.h"
#include "store_publishing/DataModule.h"
#include "store_publishing/DataRows.h"
#include "store_publishing/ui/BlogNoticeBoxes.h"
#include "store_publishing/ui/PublishersModel.h"
#include "support/TempDir.h"
#include "support/TestMessages.h"
#include "store_publishing/ui/StoreUi.h"

#include <QDeadlineTimer>
#include <QCursor>
#include <QTimer>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A data module over a Data folder of its own, as if the program lived in a
// temporary folder.
class DataModuleTest : public ::testing::Test
{
protected:
    // The executable path is given as a file inside the temporary folder, so the Data and DropData
    // folders the module makes land beside it. Settings and the store UI must exist before dm()
    // first builds the module.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The trailing slash lets later paths be written as m_folder + "Data/...".
        m_folder = m_dir.path().toStdString() + "/";
        initAppPathsFrom(m_folder + "Pelora", {m_folder + "Pelora"});
        createProgramSettings();
        installStoreUi();
    }
    // Undoes SetUp in reverse: the module goes first because it was built on top of the settings
    // and the UI.
    void TearDown() override
    {
        m_dm.reset();
        removeStoreUi();
        freeProgramSettings();
    }
    // Lazy construction: the first call opens or creates the database, so tests call dm() once at
    // the top to run the start-up. After m_dm.reset() the next call opens a fresh module over the
    // same folder, which is how reopening is tested.
    DataModule &dm()
    {
        if (!m_dm)
            m_dm = std::make_unique<DataModule>();
        return *m_dm;
    }

    QTemporaryDir m_dir;
    std::string m_folder;
    // Declared after m_dir, so even without TearDown the module is destroyed before the temporary
    // folder is removed.
    std::unique_ptr<DataModule> m_dm;
};

TEST_F(DataModuleTest, FreshFolderGetsTablesFirstFolderAndBlogManager)
{
    dm();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(m_folder + "Data/PLRDB.sqlite")));
    EXPECT_TRUE(QDir(QString::fromStdString(m_folder + "DropData")).exists());
    ASSERT_NE(blogManager(), nullptr);
    // A fresh database gets exactly one Library row, the first folder.
    ASSERT_EQ(rowCount(dm().database(), dbTable::Library), 1);
    SqliteStatement s(dm().database(), "SELECT UniqueID, ParentID, ItemType, Title FROM Library");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.columnInt(0), 1007) << "the first id after the six seed styles";
    // ParentID -1 puts the folder at the top level and ItemType 0 marks it as a folder row.
    EXPECT_EQ(s.columnInt(1), -1);
    EXPECT_EQ(s.columnInt(2), 0);
    EXPECT_EQ(s.columnText(3), "New Folder");
    s.reset();
    // The module's current publish style must be a real PublishStyles row, and on a fresh start it
    // is the one named Simple.
    const auto style = readRow(dm().database(), dbTable::PublishStyles, dm().currentPublishStyle());
    ASSERT_TRUE(style);
    EXPECT_EQ(style->asText(dbField::DisplayName), "Simple");

    // A second module over the same folder adds no second folder row.
    m_dm.reset();
    // The blog manager lives only as long as the module, so the global accessor reads null once
    // the module is gone.
    EXPECT_EQ(blogManager(), nullptr);
    dm();
    // Reopening must not seed again: still one Library row, not two.
    EXPECT_EQ(rowCount(dm().database(), dbTable::Library), 1);
}

TEST_F(DataModuleTest, NewRowsGetIdsAndDefaults)
{
    dm();
    programSettings()->imgDropResponse = 1;
    // doNewRecord hands back a row whose UniqueID is already assigned, so the id is known before
    // the row is posted.
    DataRow pub = doNewRecord(dbTable::Publishers);
    const int64_t pubId = pub.asInt(dbField::UniqueID);
    postNewRow(dm().database(), pub);
    const auto p = readRow(dm().database(), dbTable::Publishers, pubId);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->asText(dbField::DisplayName), "New Publisher");
    EXPECT_EQ(p->asInt(dbField::PublisherType), 1);
    EXPECT_EQ(p->asInt(dbField::Port), 80);
    // Every connection field of a new publisher starts null; streaming c names the field that
    // fails.
    for (const char *c : {dbField::Host, dbField::EndPoint, dbField::BlogID, dbField::UName, dbField::PWD, dbField::URL,
                          dbField::SupportedAPI, dbField::BlogAdminURL})
        EXPECT_TRUE(p->isNull(c)) << c;

    DataRow item = doNewRecord(dbTable::WorkPad);
    const int64_t itemId = item.asInt(dbField::UniqueID);
    // Ids come from one generator across tables, so the WorkPad item's id is above the
    // publisher's.
    EXPECT_GT(itemId, pubId);
    // A row copied in from the Library (LibraryID 5) keeps the IsModified value it was posted
    // with, here 0.
    item.set(dbField::LibraryID, int64_t{5});
    item.set(dbField::IsModified, int64_t{0});
    postNewRow(dm().database(), item);
    auto w = readRow(dm().database(), dbTable::WorkPad, itemId);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->asInt(dbField::ItemType), -1);
    EXPECT_EQ(w->asInt(dbField::ShowIMGAsAnchor), 1);
    EXPECT_EQ(w->asInt(dbField::AutoGeneratePreview), 1);
    EXPECT_EQ(w->asInt(dbField::IsModified), 0) << "an insert from the Library keeps its flag";
    EXPECT_TRUE(std::get<QDateTime>(w->get(dbField::CreationDate)).isValid());

    // An edit row carries only the fields to change, here Title. Posting it must also set
    // IsModified to 1.
    DataRow edit(dbTable::WorkPad);
    // Bytes outside ASCII must come back unchanged from the database.
    edit.set(dbField::Title, std::string("Caf\xe9 \x80"));
    postEditedRow(dm().database(), edit, itemId);
    w = readRow(dm().database(), dbTable::WorkPad, itemId);
    EXPECT_EQ(w->asInt(dbField::IsModified), 1) << "an edited row is modified";
    EXPECT_EQ(w->asText(dbField::Title), "Caf\xe9 \x80");

    // A WorkPad row of its own (LibraryID -1) is marked modified on insert, unlike the Library
    // copy above.
    DataRow own = doNewRecord(dbTable::WorkPad);
    own.set(dbField::LibraryID, int64_t{-1});
    const int64_t ownId = own.asInt(dbField::UniqueID);
    postNewRow(dm().database(), own);
    EXPECT_EQ(readRow(dm().database(), dbTable::WorkPad, ownId)->asInt(dbField::IsModified), 1);

    const DataRow style = doNewRecord(dbTable::PublishStyles);
    EXPECT_EQ(style.asText(dbField::DisplayName), "New Style");
    // The default style footer is poweredByLine followed by CRLF and the closing tags. The preview
    // head starts null.
    EXPECT_EQ(style.asText(dbField::HTMLFooter), std::string(poweredByLine) + "\r\n</BODY></HTML>");
    EXPECT_TRUE(style.isNull(dbField::HTMLPrvHead));
}

TEST_F(DataModuleTest, PasswordAndApiFieldTexts)
{
    dm();
    // The cases are empty, short, 40 characters, and punctuation mixed with non-ASCII bytes.
    const std::string passwords[] = {"", "secret", std::string(40, 'x'),
                                     "P\xe9ss w\x80rd 0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"};
    for (const std::string &clear : passwords) {
        const FieldValue stored = setPasswordText(clear);
        const std::string &raw = std::get<std::string>(stored);
        // Scrambling keeps the length. Only texts longer than three characters are required to
        // differ from the clear text.
        EXPECT_EQ(raw.size(), clear.size());
        if (clear.size() > 3) {
            EXPECT_NE(raw, clear);
        }
        // Through the database and back.
        DataRow pub = doNewRecord(dbTable::Publishers);
        pub.set(dbField::PWD, stored);
        const int64_t id = pub.asInt(dbField::UniqueID);
        postNewRow(dm().database(), pub);
        const auto back = readRow(dm().database(), dbTable::Publishers, id);
        // The scrambled value is stored and read back, and passwordText must undo setPasswordText
        // exactly.
        EXPECT_EQ(passwordText(back->get(dbField::PWD)), clear);
    }
    // API names map to codes: this name gives 2 and an unknown name gives 0. Both 0 and an empty
    // value display as "(None)".
    EXPECT_EQ(std::get<int64_t>(setSupportedApiText("MetaWebLog API")), 2);
    EXPECT_EQ(std::get<int64_t>(setSupportedApiText("No Such API")), 0);
    EXPECT_EQ(supportedApiText(int64_t{0}), "(None)");
    EXPECT_EQ(supportedApiText(FieldValue{}), "(None)");
}

TEST_F(DataModuleTest, UncaughtBlogErrorsAreShownByTheHook)
{
    dm();
    // The boxes are the dialog layer's, installed at start-up.
    installBlogNoticeBoxes();
    TestMessages messages;
    std::vector<std::string> crashes;
    // The reporter lambda captures locals by reference, so it is cleared again before those locals
    // go out of scope.
    setCrashReporter([&](const std::string &m, const std::string &) { crashes.push_back(m); });
    // A server fault becomes an Information box that quotes its number, 4, and its text. A caller
    // error becomes an Error box with its own text. Any other std::exception goes to the crash
    // reporter with what().
    guarded([] { throw ServerFaultError("denied", 4); });
    guarded([] { throw CallerError("Publisher not configured"); });
    guarded([] { throw std::runtime_error("disk full"); });
    setCrashReporter({});
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Information);
    EXPECT_EQ(messages.shown[0].text, "Blog Server returned error #4 :\r\n\r\ndenied");
    EXPECT_EQ(messages.shown[1].kind, MessageKind::Error);
    EXPECT_EQ(messages.shown[1].text, "Publisher not configured");
    EXPECT_EQ(crashes, std::vector<std::string>{"disk full"});

    // Without the module the hook is gone.
    m_dm.reset();
    std::vector<std::string> later;
    setCrashReporter([&](const std::string &m, const std::string &) { later.push_back(m); });
    guarded([] { throw ServerFaultError("denied", 4); });
    setCrashReporter({});
    EXPECT_EQ(later, std::vector<std::string>{"denied"});
}

// A database that another process keeps busy is an ordinary failure: the
// user gets an error box naming the file and the cause, and no crash report.
TEST_F(DataModuleTest, ADeleteWhileTheDatabaseIsBusyIsAnErrorBox)
{
    dm();
    TestMessages messages;
    std::vector<std::string> crashes;
    setCrashReporter([&](const std::string &m, const std::string &) { crashes.push_back(m); });
    DataRow publisher = doNewRecord(dbTable::Publishers);
    const int64_t id = publisher.asInt(dbField::UniqueID);
    postNewRow(dm().database(), publisher);

    // A second connection to the same file plays the other window.
    SqliteDatabase other(dm().database().fileName());
    {
        // The writer's transaction lasts until the closing brace, so the delete runs while the
        // file is held.
        SqliteTransaction writer(other); // another window writing
        // A 100 ms busy timeout keeps the failing wait short.
        dm().database().setBusyTimeout(100);
        PublishersModel model(dm().database());
        guarded([&] { model.deleteRow(id); }); // as the dialog's Delete runs it
    }
    setCrashReporter({});
    // gtest evaluates the streamed message only on failure, that is when crashes is non-empty, so
    // front() is valid there.
    EXPECT_TRUE(crashes.empty()) << crashes.front();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
    const std::string &text = messages.shown[0].text;
    // The box must name the file, carry the SQLite cause text, and add the hint about another
    // window.
    EXPECT_NE(text.find(m_folder + "Data/PLRDB.sqlite"), std::string::npos) << text;
    EXPECT_NE(text.find("database is locked"), std::string::npos) << text;
    EXPECT_NE(text.find("Another Pelora window is writing to it"), std::string::npos) << text;
    EXPECT_TRUE(readRow(dm().database(), dbTable::Publishers, id)) << "nothing was deleted";
}

// A wait for another window's write lock keeps this window alive: timers
// fire (so it repaints), the busy cursor shows, the connection takes no
// statement from inside its own wait, and the end is the ordinary error box.
TEST_F(DataModuleTest, AWaitForTheDatabaseKeepsTheWindowAliveAndEndsInAnErrorBox)
{
    dm();
    TestMessages messages;
    std::vector<std::string> crashes;
    setCrashReporter([&](const std::string &m, const std::string &) { crashes.push_back(m); });
    DataRow publisher = doNewRecord(dbTable::Publishers);
    const int64_t id = publisher.asInt(dbField::UniqueID);
    postNewRow(dm().database(), publisher);

    int ticks = 0;
    bool busyCursor = false;
    std::string refused;
    QTimer timer;
    // Each 20 ms tick counts itself and samples the override cursor. The first tick also tries a
    // statement on the busy connection, which must be refused with a message containing "busy"
    // rather than run inside the wait.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        const QCursor *cursor = QGuiApplication::overrideCursor();
        busyCursor = busyCursor || (cursor && cursor->shape() == Qt::BusyCursor);
        if (ticks == 1) {
            try {
                SqliteStatement s(dm().database(), "SELECT 1");
            } catch (const SqliteError &e) {
                refused = e.what();
            }
        }
    });
    SqliteDatabase other(dm().database().fileName());
    QElapsedTimer clock;
    {
        SqliteTransaction writer(other); // another window writing
        // With 1500 ms of waiting and a 20 ms timer, up to 75 ticks could fire. The checks below
        // ask for at least 1400 ms and 20 ticks to leave slack.
        dm().database().setBusyTimeout(1500);
        PublishersModel model(dm().database());
        timer.start(20);
        clock.start();
        guarded([&] { model.deleteRow(id); });
        timer.stop();
    }
    // The default timeout is restored so that the second part below waits under the normal
    // setting.
    dm().database().setBusyTimeout(kDefaultBusyTimeoutMs);
    setCrashReporter({});
    EXPECT_GE(clock.elapsed(), 1400);
    EXPECT_GE(ticks, 20) << "the event loop stood still while the database was busy";
    EXPECT_TRUE(busyCursor);
    // The busy cursor must be popped when the wait ends, not left on.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor goes with the wait";
    EXPECT_NE(refused.find("busy"), std::string::npos) << refused;
    EXPECT_TRUE(crashes.empty()) << crashes.front();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
    EXPECT_NE(messages.shown[0].text.find("Another Pelora window is writing to it"), std::string::npos)
        << messages.shown[0].text;
    EXPECT_TRUE(readRow(dm().database(), dbTable::Publishers, id)) << "nothing was deleted";

    // A lock that goes while this window waits: the call goes through.
    {
        // Held through a unique_ptr so the single shot can end the transaction 300 ms into the
        // wait. The delete then succeeds without a second box, provided the default timeout
        // outlasts those 300 ms.
        auto writer = std::make_unique<SqliteTransaction>(other);
        QTimer::singleShot(300, [&] { writer.reset(); });
        PublishersModel model(dm().database());
        guarded([&] { model.deleteRow(id); });
    }
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_FALSE(readRow(dm().database(), dbTable::Publishers, id));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A database file that cannot be written opens for reading; its first write
// is an error box that names the file and says why, not a crash report.
TEST_F(DataModuleTest, TheFirstWriteToAReadOnlyDatabaseIsAnErrorBox)
{
    dm();
    // The first module creates the database file. It is then closed so the file can be made
    // read-only before a new module opens it.
    m_dm.reset();
    const QString file = QString::fromStdString(m_folder + "Data/PLRDB.sqlite");
    // Root ignores file mode bits, so for root the file is made immutable instead; the helper
    // object below undoes that.
    const bool root = ::geteuid() == 0;
    int status = -1;
    if (root)
        runCommand(QStringLiteral("chattr"), {QStringLiteral("+i"), file}, &status);
    else
        status = QFile::setPermissions(file, QFile::ReadOwner) ? 0 : 1;
    ASSERT_EQ(status, 0) << "chattr (e2fsprogs) makes a file read-only for root";
    // Runs when the test ends. It clears the immutable flag so the temporary folder can delete the
    // file. A mode-only change needs no undo, because deletion depends on the folder's
    // permissions.
    struct Writable
    {
        QString file;
        bool root;
        ~Writable()
        {
            if (root)
                runCommand(QStringLiteral("chattr"), {QStringLiteral("-i"), file});
        }
    } restore{file, root};

    TestMessages messages;
    std::vector<std::string> crashes;
    setCrashReporter([&](const std::string &m, const std::string &) { crashes.push_back(m); });
    // Opening must succeed read-only without a box. The one expected box comes from the first
    // write on the next line.
    guarded([&] { dm(); });
    guarded([&] { postNewRow(dm().database(), doNewRecord(dbTable::Publishers)); });
    setCrashReporter({});
    EXPECT_TRUE(crashes.empty()) << crashes.front();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
    const std::string &text = messages.shown[0].text;
    EXPECT_NE(text.find(m_folder + "Data/PLRDB.sqlite"), std::string::npos) << text;
    // "readonly" comes from the database's own error text, and "cannot be written" is the
    // program's explanation.
    EXPECT_NE(text.find("readonly"), std::string::npos) << text;
    EXPECT_NE(text.find("cannot be written"), std::string::npos) << text;
}

// An install folder that cannot be written on a first start: the Data folder
// cannot be made, and the user is told which and why in an error box, not
// in a crash report.
TEST_F(DataModuleTest, AnInstallFolderThatCannotBeWrittenIsAnErrorBox)
{
    // Here dm() has not run yet, so this is a first start that has to create the Data folder
    // inside a folder it cannot write.
    const QString folder = m_dir.path();
    const bool root = ::geteuid() == 0;
    int status = -1;
    if (root)
        runCommand(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}, &status);
    else
        status = QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner) ? 0 : 1;
    ASSERT_EQ(status, 0) << "chattr (e2fsprogs) makes a folder read-only for root";
    struct Writable
    {
        QString folder;
        bool root;
        // Write permission is given back so the temporary folder can be removed.
        ~Writable()
        {
            if (root)
                runCommand(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
            else
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    } restore{folder, root};

    TestMessages messages;
    std::vector<std::string> crashes;
    setCrashReporter([&](const std::string &m, const std::string &) { crashes.push_back(m); });
    guarded([&] { dm(); });
    setCrashReporter({});
    EXPECT_TRUE(crashes.empty()) << crashes.front();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
    // The cause text depends on how the folder was locked: the immutable flag yields "Operation
    // not permitted" and the missing write bit yields "Permission denied".
    EXPECT_NE(messages.shown[0].text.find("Cannot create the folder " + m_folder
                                          + "Data/: " + (root ? "Operation not permitted." : "Permission denied.")),
              std::string::npos)
        << messages.shown[0].text;
}

// The database holds the blogs' scrambled passwords: after a start, it, its
// journal files and its folder are the user's alone, on a new install and on
// one made when they were readable by everyone.
TEST_F(DataModuleTest, TheDatabaseAndItsJournalFilesAreTheUsersAlone)
{
    const QString data = QString::fromStdString(m_folder + "Data");
    // Returns the nine permission bits, or -1 when stat fails, so a missing journal file fails the
    // check instead of passing.
    const auto modeOf = [](const QString &path) {
        struct stat st
        {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    const QStringList files{data + "/PLRDB.sqlite", data + "/PLRDB.sqlite-wal", data + "/PLRDB.sqlite-shm"};
    const auto expectOwnerOnly = [&](const char *when) {
        EXPECT_EQ(modeOf(data), 0700) << when;
        for (const QString &f : files)
            EXPECT_EQ(modeOf(f), 0600) << when << ": " << f.toStdString();
    };
    // Umask 022 would create files as 0644 and folders as 0755, so the owner-only modes must come
    // from the module itself. The old mask is restored at the end.
    const mode_t oldMask = ::umask(022);
    dm();
    expectOwnerOnly("new install");

    // An old install: everything readable by everyone, the journal files too.
    m_dm.reset();
    // Simulates an older install: any missing journal file is created empty, then every file and
    // the folder are opened to everyone.
    for (const QString &f : files) {
        if (!QFile::exists(f)) {
            QFile(f).open(QIODevice::WriteOnly);
        }
        ::chmod(QFile::encodeName(f).constData(), 0644);
    }
    ::chmod(QFile::encodeName(data).constData(), 0755);
    dm();
    expectOwnerOnly("old install");
    // Tightening the permissions must leave the existing rows in place.
    EXPECT_EQ(rowCount(dm().database(), dbTable::Library), 1) << "the data is still there";
    ::umask(oldMask);
}

TEST(EditorLaunch, ArgumentsKeepTheQuotesInsideTheValue)
{
    using V = std::vector<std::string>;
    // The page id is wrapped in literal quote characters inside the -p= value, and the debug flag
    // adds a third argument.
    EXPECT_EQ(editorLaunchArguments(-1, false), (V{"-a=Editor", "-p=\"-1\""}));
    EXPECT_EQ(editorLaunchArguments(-2, true), (V{"-a=Editor", "-p=\"-2\"", "-tc_debug"}));
}

// The child really receives those arguments: a stand-in program records its
// own /proc/self/cmdline.
TEST_F(DataModuleTest, LaunchEditorStartsTheExecutableWithExactArguments)
{
    dm();
    // Copies the argument-recording program into the temporary folder.
    const QString exe = installProgramInto(m_dir.path(), QStringLiteral(ARGS_RECORDER));
    const QString out = m_dir.filePath(QStringLiteral("cmdline"));
    // The app paths are re-pointed so the recorder is the executable launchEditor starts, and
    // "-tc_debug" is in the program arguments, which is why it reappears as the child's last
    // argument.
    initAppPathsFrom(exe.toStdString(), {exe.toStdString(), "-tc_debug"});
    // The recorder writes its command line to the file named here.
    qputenv("PELORA_ARGS_OUT", QFile::encodeName(out));
    dm().launchEditor(-1);
    // Polls for up to 20 s, and QTest::qWait keeps processing events between reads.
    QDeadlineTimer deadline(20000);
    while (readFileBytes(out).isEmpty() && !deadline.hasExpired())
        QTest::qWait(20);
    qunsetenv("PELORA_ARGS_OUT");
    // The command line is NUL-separated and args[0] is the program path, so the checks start at
    // index 1. A trailing NUL can add an empty last item, so the size is only bounded below.
    const QList<QByteArray> args = readFileBytes(out).split('\0');
    ASSERT_GE(args.size(), 4);
    EXPECT_EQ(args[1], "-a=Editor");
    EXPECT_EQ(args[2], "-p=\"-1\"");
    EXPECT_EQ(args[3], "-tc_debug");
}

TEST(PostHtml, BlankPostWithAndWithoutThePoweredByLine)
{
    // An ini path that does not exist gives default settings for this standalone test.
    createProgramSettings(QDir::tempPath().toStdString() + "/pelora-no-such-ini.ini");
    programSettings()->includePoweredBy = false;
    EXPECT_EQ(blankPostHtml(), "<HTML><HEAD></HEAD><BODY>\r\n<DIV>&nbsp;</DIV>\r\n</BODY></HTML>");
    programSettings()->includePoweredBy = true;
    // With the powered-by line on, a second empty DIV comes before poweredByLine, then CRLF and
    // the closing tags.
    EXPECT_EQ(blankPostHtml(), std::string("<HTML><HEAD></HEAD><BODY>\r\n<DIV>&nbsp;</DIV>\r\n<DIV>&nbsp;</DIV>")
                                   + poweredByLine + "\r\n</BODY></HTML>");
    freeProgramSettings();
}

TEST(DateTexts, ShortDateAndTwelveHourTime)
{
    const QDateTime t(QDate(2007, 6, 4), QTime(13, 5, 9));
    // Short date MM/dd/yyyy with a 12-hour time without a leading zero: 13:05 becomes 1:05 PM and
    // 00:30 becomes 12:30 AM. Exactly midnight prints the date alone, and an invalid time gives an
    // empty string.
    EXPECT_EQ(dateTimeText(t), "06/04/2007 1:05 PM");
    EXPECT_EQ(dateTimeText(QDateTime(QDate(2007, 6, 4), QTime(0, 30))), "06/04/2007 12:30 AM");
    EXPECT_EQ(dateTimeText(QDateTime(QDate(2007, 6, 4), QTime(0, 0))), "06/04/2007");
    EXPECT_EQ(dateTimeText(QDateTime()), "");
}

// Two processes open one Data folder at the same time; both succeed and the
// tables and the first folder row are made once.
TEST(DataModuleProcesses, TwoProcessesOpenOneFolderAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Each worker opens the module in this folder and prints its Library row count. Both printing
    // 1 shows both opens succeeded and the first folder row was created only once.
    const QString worker = installProgramInto(dir.path(), QStringLiteral(DATAMODULE_WORKER));
    QProcess a, b;
    a.start(worker, {});
    b.start(worker, {});
    ASSERT_TRUE(a.waitForFinished(60000));
    ASSERT_TRUE(b.waitForFinished(60000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
    EXPECT_EQ(a.readAllStandardOutput().trimmed(), "1");
    EXPECT_EQ(b.readAllStandardOutput().trimmed(), "1");
}

} // namespace
