// The post on disk: the draft file's format, its durable write and its
// rights, the claim of a draft that no running editor owns, and the
// composition that keeps its post in a draft before the WorkPad forgets the
// items (never losing them, never composing them twice).
#include "store_publishing/PostDraft.h"

#include "foundation/AppPaths.h"
#include "foundation/ContentPackager.h"
#include "foundation/ProgramSettings.h"
#include "platform/database/SqliteDatabase.h"
#include "platform/system/OrdinaryError.h"
#include "store_publishing/DataModule.h"
#include "store_publishing/WorkPad.h"
#include "store_publishing/ui/StoreUi.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Pairs a draft with the name that labels its instance of the parameterised round-trip test.
struct RoundTripRow
{
    const char *name;
    PostDraft draft;
};

// Sets every field of a draft: the title mixes raw high bytes, an entity and quotes, one category
// has id -1 and a comma in its name, and one WorkPad row id, 9000000000, is above 2^32
// (4294967296), so a 32-bit row id would not survive the round trip.
PostDraft fullDraft()
{
    PostDraft d;
    d.title = "Caf\xE9 \x80 &#8364; \"quoted\"";
    d.tags = "one, two";
    d.categories = {{3, "Main Page"}, {-1, "Fun, games &amp; more"}};
    d.html = "<HTML><BODY><P>a</P>\r\n<P>b</P></BODY></HTML>";
    d.publisherId = 7;
    d.postId = "1234";
    d.mayExist = true;
    d.workPadRows = {11, 12, 9000000000};
    return d;
}

std::vector<RoundTripRow> roundTripRows()
{
    std::vector<RoundTripRow> rows;
    // A default draft must also come back as a draft, not as a refusal.
    rows.push_back({"Empty", PostDraft()});
    rows.push_back({"Full", fullDraft()});
    PostDraft breaks;
    // The title holds a real CR LF next to the literal characters backslash-r backslash-n and ends
    // in a backslash, so any escaping of line breaks must keep the two apart.
    breaks.title = "line\r\nbreak\\r\\n and a backslash \\";
    breaks.tags = "\n";
    breaks.categories = {{1, "a\\nb\r\n"}};
    rows.push_back({"LineBreaksAndBackslashesInValues", breaks});
    PostDraft endInside;
    // The document holds what ends a draft and what starts one.
    endInside.html = "x\r\nEnd\r\nPelora Draft 1\r\nHtml=3\r\n";
    rows.push_back({"DraftSyntaxInsideTheHtml", endInside});
    PostDraft allBytes;
    // The html gets all 256 byte values in order; the title takes them from byte 32 on, which is
    // 224 bytes from the space to 0xFF.
    for (int c = 0; c < 256; ++c)
        allBytes.html += static_cast<char>(c);
    allBytes.title = allBytes.html.substr(32);
    rows.push_back({"EveryByteValue", allBytes});
    return rows;
}

// Google Test prints the parameter with this in failure messages, so a report shows the row's name
// instead of its raw bytes.
void PrintTo(const RoundTripRow &row, std::ostream *os)
{
    *os << row.name;
}

class DraftRoundTrip : public ::testing::TestWithParam<RoundTripRow>
{};

TEST_P(DraftRoundTrip, ReadsBackWhatWasWritten)
{
    const PostDraft &d = GetParam().draft;
    // parseDraft returns an empty optional when it refuses the bytes; the comparison relies on
    // PostDraft's equality operator covering every field.
    const std::optional<PostDraft> back = parseDraft(draftBytes(d));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, d);
}

// The row names become test names, which Google Test limits to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(PostDraft, DraftRoundTrip, ::testing::ValuesIn(roundTripRows()),
                         [](const auto &info) { return std::string(info.param.name); });

// A draft cut anywhere is no draft: it never passes for a shorter post.
TEST(PostDraft, EveryCutDraftIsRefused)
{
    const std::string bytes = draftBytes(fullDraft());
    // Each prefix from 0 to size-1 bytes must be refused, so the format needs an ending that only
    // the complete text has.
    for (size_t n = 0; n < bytes.size(); ++n)
        ASSERT_FALSE(parseDraft(std::string_view(bytes).substr(0, n))) << "cut after " << n << " bytes";
    EXPECT_FALSE(parseDraft(bytes + "x"));
    // Replacing the first line, up to and including its LF, with a version 2 header must be
    // refused.
    EXPECT_FALSE(parseDraft("Pelora Draft 2\r\n" + bytes.substr(bytes.find('\n') + 1)));
}

// A program folder of its own, with its own session locks.
class DraftFolderTest : public ::testing::Test
{
protected:
    // XDG_RUNTIME_DIR is pointed at a temporary folder before anything starts, so the session
    // locks of this test are its own; TearDown restores the old value after undoing the setup in
    // reverse order.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_runtime.isValid());
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        // The trailing slash lets paths be joined by plain concatenation.
        m_folder = m_dir.path().toStdString() + "/";
        initAppPathsFrom(m_folder + "Pelora", {m_folder + "Pelora"});
        createProgramSettings();
        installStoreUi();
        m_dm = std::make_unique<DataModule>();
    }
    void TearDown() override
    {
        m_dm.reset();
        removeStoreUi();
        freeProgramSettings();
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    }

    std::string data() const { return m_dm->dataFolder(); }
    // The drafts folder path is expected to end in a separator, since leaveDraft appends the file
    // name to it directly.
    QString draftsFolder() const { return QString::fromStdString(draftFolder(data())); }

    // A draft left by an editor that is gone: a name whose lock nobody holds.
    void leaveDraft(const std::string &name, const PostDraft &d)
    {
        QDir().mkpath(draftsFolder());
        // It is written with QFile and not DraftFile, so no lock is taken for the name.
        QFile f(draftsFolder() + QString::fromStdString(name) + ".draft");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const std::string bytes = draftBytes(d);
        f.write(bytes.data(), qint64(bytes.size()));
    }

    // Only *.draft files count here; the check for left-behind temporary files counts hidden and
    // other files separately.
    int drafts() const { return int(QDir(draftsFolder()).entryList({QStringLiteral("*.draft")}).size()); }

    void drop(const std::string &title)
    {
        ContentPackager &p = m_dm->packager();
        // Each item's html is its title in bold, so a test can find every item inside a composed
        // post.
        p.savePackage(p.buildPackage(3, title, "", "", "", "", "<B>" + title + "</B>"));
    }

    int workPadRows()
    {
        SqliteStatement s(m_dm->database(), "SELECT count(*) FROM WorkPad");
        // -1 marks a count query that gave no row, apart from an empty WorkPad.
        return s.step() ? s.columnInt(0) : -1;
    }

    QTemporaryDir m_dir, m_runtime;
    QByteArray m_oldRuntime;
    std::string m_folder;
    std::unique_ptr<DataModule> m_dm;
};

TEST_F(DraftFolderTest, WrittenPrivateAndWholeAndRemoved)
{
    const DraftFile own = DraftFile::createOwn(data());
    // A fresh own draft reads as nothing until it is first written.
    EXPECT_FALSE(own.read());
    ASSERT_EQ(own.write(fullDraft()), "");
    EXPECT_EQ(own.read(), fullDraft());
    struct stat st
    {};
    ASSERT_EQ(::stat(own.path().c_str(), &st), 0);
    // The draft file must be readable by its owner only (0600), and its folder (0700) likewise.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(draftFolder(data()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Written again, the file is replaced whole; no temporary file stays.
    PostDraft second = fullDraft();
    second.html = "<P>shorter</P>";
    ASSERT_EQ(own.write(second), "");
    EXPECT_EQ(own.read(), second);
    // Hidden files are counted too, so a temporary file left by the replacing write would raise
    // the count above one.
    EXPECT_EQ(QDir(draftsFolder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(own.remove(), "");
    EXPECT_EQ(drafts(), 0);
    // Removing a draft twice must report no failure either time.
    EXPECT_EQ(own.remove(), "") << "a draft that is gone already is no failure";
}

TEST_F(DraftFolderTest, AWriteThatFailsSaysWhyAndKeepsTheLastDraft)
{
    const DraftFile own = DraftFile::createOwn(data());
    ASSERT_EQ(own.write(fullDraft()), "");
    // The drafts folder made read-only (for root, whom permissions do not
    // stop: immutable).
    QFile::setPermissions(draftsFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Permission bits do not stop root, so for root the folder is also made immutable.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), draftsFolder()}), 0)
            << "chattr (e2fsprogs) is needed to make a folder read-only for root";
    }
    PostDraft changed = fullDraft();
    changed.title = "changed";
    const std::string failure = own.write(changed);
    // Both protections are lifted before any check, so the temporary folder can still be removed
    // when the test ends.
    if (root)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), draftsFolder()});
    QFile::setPermissions(draftsFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_NE(failure, "");
    // The failed write must leave the earlier draft readable and unchanged.
    EXPECT_EQ(own.read(), fullDraft());
}

// Only a draft whose editor is gone is offered, the newest first, and a
// draft claimed once is not claimed again.
TEST_F(DraftFolderTest, OnlyDraftsOfEditorsThatAreGoneAreClaimedOnce)
{
    const DraftFile own = DraftFile::createOwn(data());
    PostDraft mine;
    mine.title = "mine";
    ASSERT_EQ(own.write(mine), "");
    // This editor holds the lock for its own draft, so the draft is not offered.
    EXPECT_FALSE(DraftFile::claimLeftOver(data())) << "this editor's own draft is not left over";

    PostDraft older, newer;
    older.title = "older";
    newer.title = "newer";
    leaveDraft("aaaa", older);
    {
        // aaaa is dated 60 seconds back so that bbbb is the newer by modification time.
        QFile aged(draftsFolder() + "aaaa.draft");
        ASSERT_TRUE(aged.open(QIODevice::ReadWrite));
        ASSERT_TRUE(aged.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    leaveDraft("bbbb", newer);
    leaveDraft("cccc-cut", PostDraft());
    // Cut to 10 bytes, this draft fails to parse and so is never offered.
    QFile::resize(draftsFolder() + "cccc-cut.draft", 10);

    const std::optional<DraftFile> first = DraftFile::claimLeftOver(data());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->read()->title, "newer");
    const std::optional<DraftFile> second = DraftFile::claimLeftOver(data());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->read()->title, "older");
    EXPECT_FALSE(DraftFile::claimLeftOver(data())) << "a cut draft is not offered, a claimed one not twice";
    // Four files remain: this editor's own draft, aaaa, bbbb and the cut one.
    EXPECT_EQ(drafts(), 4) << "claiming removes nothing";
}

// Another process cannot claim what this one claimed.
TEST_F(DraftFolderTest, ADraftClaimedHereIsNotClaimedByAnotherProcess)
{
    leaveDraft("dddd", fullDraft());
    ASSERT_TRUE(DraftFile::claimLeftOver(data()));
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Sharing the runtime folder puts the worker under the same session locks as this process.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    other.setProcessEnvironment(env);
    other.setWorkingDirectory(m_dir.path());
    const QString worker = m_dir.path() + "/workpad_worker";
    ASSERT_TRUE(QFile::copy(QStringLiteral(WORKPAD_WORKER), worker));
    other.start(worker, {QStringLiteral("drafts")});
    ASSERT_TRUE(other.waitForFinished(60000));
    EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
    // Exit code 0 with nothing on standard output is the pass for the worker's "drafts" run.
    EXPECT_EQ(other.readAllStandardOutput(), QByteArray());
    // Whatever the worker did, the one draft file is still there.
    EXPECT_EQ(drafts(), 1);
}

TEST_F(DraftFolderTest, TheComposedPostIsKeptBeforeTheWorkPadForgetsItsItems)
{
    drop("first");
    drop("second");
    const DraftFile own = DraftFile::createOwn(data());
    // The keeper writes the composed post into this editor's draft; finishPackageDeletions then
    // completes the deletions the composition started.
    const ComposedItems composed = composeCollectedItems(*m_dm, draftKeeper(&own, data()));
    finishPackageDeletions();
    ASSERT_TRUE(composed.composed);
    EXPECT_EQ(workPadRows(), 0);
    const std::optional<PostDraft> kept = own.read();
    ASSERT_TRUE(kept);
    // The post takes the first item's title and holds the rows of both items.
    EXPECT_EQ(kept->title, "first");
    EXPECT_EQ(kept->html, composed.post.html);
    EXPECT_EQ(kept->workPadRows, composed.post.rows);
    EXPECT_EQ(kept->workPadRows.size(), 2u);
}

// Killed between keeping the post and emptying the WorkPad, an editor leaves
// the items in both places: the next composition leaves out what the draft
// holds, and taking the draft over removes them from the WorkPad for good.
TEST_F(DraftFolderTest, ItemsInADraftAndInTheWorkPadAreComposedOnce)
{
    // This imports the item and composes it without emptying the WorkPad, then leaves the result
    // as a draft of a gone editor: the state after a kill between the two steps.
    drop("kept");
    importDroppedPackages(*m_dm);
    finishPackageDeletions();
    const CollectedPost post = composeCollectedPost(*m_dm);
    PostDraft left;
    left.html = post.html;
    left.workPadRows = post.rows;
    leaveDraft("eeee", left);
    drop("new");

    const DraftFile own = DraftFile::createOwn(data());
    const ComposedItems composed = composeCollectedItems(*m_dm, draftKeeper(&own, data()));
    finishPackageDeletions();
    EXPECT_EQ(composed.post.title, "new");
    EXPECT_EQ(composed.post.html.find("<B>kept</B>"), std::string::npos);
    EXPECT_NE(composed.post.html.find("<B>new</B>"), std::string::npos);

    // The same when the draft is taken over before any composition.
    drop("again");
    importDroppedPackages(*m_dm);
    finishPackageDeletions();
    const CollectedPost again = composeCollectedPost(*m_dm);
    PostDraft second;
    second.workPadRows = again.rows;
    leaveDraft("ffff", second);
    std::optional<DraftFile> claimed;
    // eeee is still left over too and may be claimed first, so claiming goes on until the ffff
    // draft comes up or nothing is left.
    while ((claimed = DraftFile::claimLeftOver(data())) && claimed->path().find("ffff") == std::string::npos) {
    }
    ASSERT_TRUE(claimed);
    PostDraft read = *claimed->read();
    // Taking over removes the draft's rows from the WorkPad and clears them from the draft itself.
    takeOverWorkPadRows(*m_dm, *claimed, read);
    EXPECT_EQ(workPadRows(), 0);
    EXPECT_TRUE(claimed->read()->workPadRows.empty());
    ASSERT_EQ(claimed->remove(), "");
    EXPECT_EQ(composeCollectedPost(*m_dm).rows.size(), 0u) << "removing the draft brings nothing back";
}

// A post that cannot be kept leaves every item in the WorkPad.
TEST_F(DraftFolderTest, APostThatCannotBeKeptLeavesTheItemsInTheWorkPad)
{
    drop("one");
    drop("two");
    ComposedPostKeeper failing;
    // A keeper that throws must make the composition throw before the WorkPad loses anything.
    failing.keep = [](const CollectedPost &) { throw OrdinaryError("No space left on device"); };
    EXPECT_THROW(composeCollectedItems(*m_dm, failing), OrdinaryError);
    finishPackageDeletions();
    EXPECT_EQ(workPadRows(), 2);
    // Composed without a keeper, the post now holds both items the failed composition left behind.
    const ComposedItems composed = composeCollectedItems(*m_dm);
    finishPackageDeletions();
    EXPECT_NE(composed.post.html.find("<B>one</B>"), std::string::npos);
    EXPECT_NE(composed.post.html.find("<B>two</B>"), std::string::npos);
}

} // namespace
