// The hand-over of collected items survives a kill at any point: the real
// program, started to compose 2,000 collected items, is killed with SIGKILL
// at random points of its import, its composition and after it, when the
// post lives in the editor (and its draft file) only; the next editors find
// every item exactly once, in the draft they are offered or in the post they
// compose. Every fourth kill is aimed: an editor that stops right after
// its commit, before it deleted a file, is killed there, so each run kills
// in the window the exactly-once promise is about. Where each kill landed is
// read from what it left and counted.
#include "foundation/ContentPackager.h"
#include "platform/database/SqliteDatabase.h"
#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <random>

namespace {

constexpr int kPackages = 2000;
constexpr int kKillsWithinTheImport = 20;

struct Folder
{
    QTemporaryDir dir;
    QString program, worker;

    Folder()
    {
        EXPECT_TRUE(dir.isValid());
        program = installProgramInto(dir.path());
        worker = installProgramInto(dir.path(), QStringLiteral(WORKPAD_WORKER));
        EXPECT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("runtime")));
        ContentPackager packager(dir.path().toStdString() + "/DropData/");
        for (int i = 0; i < kPackages; ++i) {
            char marker[32];
            std::snprintf(marker, sizeof marker, "item-%04d", i);
            packager.savePackage(packager.buildPackage(3, marker, "", "", "", "", std::string("<B>") + marker + "</B>"));
        }
    }

    QString lockFile() const { return dir.path() + QStringLiteral("/Data/WorkPad.lock"); }
    int packageFiles() const
    {
        return static_cast<int>(QDir(dir.path() + QStringLiteral("/DropData")).entryList(QDir::Files).size());
    }
    int count(const char *table) const
    {
        if (!QFile::exists(dir.path() + QStringLiteral("/Data/PLRDB.sqlite")))
            return 0;
        SqliteDatabase db(dir.path() + QStringLiteral("/Data/PLRDB.sqlite"));
        SqliteStatement s(db, std::string("SELECT count(*) FROM ") + table);
        return s.step() ? s.columnInt(0) : -1;
    }
    int workPadRows() const { return count("WorkPad"); }
    // Package files whose rows were committed and which are not gone yet.
    int recordedPackages() const { return count("ImportedPackages"); }

    // The editor role composing the collected items, as the drop window
    // starts it.
    void startEditor(QProcess &p) const
    {
        start(p, program, {QStringLiteral("-a=Editor"), QStringLiteral("-p=\"-1\"")});
    }

    // An editor that stops right after its commit, before it deleted a file;
    // true once it is there.
    bool startEditorStoppingAfterCommit(QProcess &p) const
    {
        start(p, worker, {QStringLiteral("compose"), QStringLiteral("stop-after-commit")});
        QDeadlineTimer deadline(120000);
        QByteArray said;
        while (!said.contains("committed\n") && !deadline.hasExpired() && p.state() == QProcess::Running) {
            p.waitForReadyRead(100);
            said += p.readAllStandardOutput();
        }
        return said.contains("committed\n");
    }

    void start(QProcess &p, const QString &path, const QStringList &args) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path() + QStringLiteral("/runtime"));
        p.setProcessEnvironment(env);
        p.start(path, args);
        EXPECT_TRUE(p.waitForStarted(10000));
    }

    int draftFiles() const
    {
        return static_cast<int>(
            QDir(dir.path() + QStringLiteral("/Data/Drafts")).entryList({QStringLiteral("*.draft")}).size());
    }

    // How often each item appears in the drafts the next editors are offered
    // and in the post the editor after them composes.
    std::map<int, int> recover() const
    {
        const QString html = run(QStringLiteral("drafts")) + run(QStringLiteral("compose"));
        std::map<int, int> seen;
        QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("<B>item-(\\d{4})</B>")).globalMatch(html);
        while (it.hasNext())
            ++seen[it.next().captured(1).toInt()];
        return seen;
    }

    QString run(const QString &mode) const
    {
        QProcess p;
        p.start(worker, {mode});
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

bool waitUntil(const std::function<bool()> &pred, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QThread::usleep(200);
    }
    return true;
}

// How long the program holds the WorkPad lock for the whole hand-over.
qint64 handOverMs()
{
    Folder folder;
    QProcess p;
    folder.startEditor(p);
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(folder.lockFile()); }, 120000));
    QElapsedTimer held;
    held.start();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(folder.lockFile()); }, 120000));
    const qint64 ms = held.elapsed();
    // The files go on a thread of their own after the commit.
    EXPECT_TRUE(waitUntil([&] { return folder.packageFiles() == 0; }, 60000));
    EXPECT_EQ(folder.workPadRows(), 0);
    p.kill();
    p.waitForFinished(10000);
    return ms;
}

TEST(WorkPadKill, EveryItemIsComposedExactlyOnceAfterAKillAnywhere)
{
    const qint64 span = handOverMs();
    ASSERT_GT(span, 0);
    std::mt19937 random(std::random_device{}());
    // A third of the kills land after the hand-over, when only the editor
    // and its draft hold the items.
    std::uniform_int_distribution<qint64> delayUs(0, span * 1500);

    // Where the kills landed, read from what each left: nothing committed
    // yet; committed, with used files still there; committed, with every
    // used file gone but not yet forgotten; the hand-over over, the post in
    // its draft only.
    int beforeCommit = 0, betweenCommitAndDeletion = 0, afterDeletion = 0, inDraftOnly = 0, aimed = 0;
    int withinHandOver = 0;
    for (int attempt = 0; attempt < 4 * kKillsWithinTheImport && withinHandOver < kKillsWithinTheImport; ++attempt) {
        SCOPED_TRACE(attempt);
        Folder folder;
        QProcess p;
        const bool aim = attempt % 4 == 3;
        if (aim) {
            ++aimed;
            ASSERT_TRUE(folder.startEditorStoppingAfterCommit(p)) << p.readAllStandardError().toStdString();
        } else {
            folder.startEditor(p);
            ASSERT_TRUE(waitUntil([&] { return QFile::exists(folder.lockFile()); }, 120000));
            QThread::usleep(static_cast<unsigned long>(delayUs(random)));
        }
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        ASSERT_TRUE(p.waitForFinished(10000));

        const int files = folder.packageFiles();
        const int rows = folder.workPadRows();
        const int recorded = folder.recordedPackages();
        const int drafts = folder.draftFiles();
        if (files == 0 && rows == 0 && recorded == 0) {
            ++inDraftOnly;
            EXPECT_EQ(drafts, 1) << "the composed post is nowhere but in the killed editor";
        } else {
            ++withinHandOver;
            if (recorded == 0) {
                ++beforeCommit;
                EXPECT_EQ(files, kPackages);
                EXPECT_EQ(rows, 0);
            } else if (files > 0) {
                ++betweenCommitAndDeletion;
            } else {
                ++afterDeletion;
            }
        }

        if (aim) {
            EXPECT_TRUE(recorded == kPackages && files == kPackages)
                << "the aimed kill left " << recorded << " names recorded and " << files << " files";
        }

        // Wherever the kill landed, every item comes back exactly once.
        const std::map<int, int> seen = folder.recover();
        ASSERT_EQ(static_cast<int>(seen.size()), kPackages)
            << files << " files, " << rows << " rows and " << drafts << " drafts were left";
        for (const auto &[item, count] : seen)
            ASSERT_EQ(count, 1) << "item " << item << " (" << files << " files, " << rows << " rows and " << drafts
                                << " drafts were left)";
        EXPECT_TRUE(folder.recover().empty()) << "the editors after them find nothing";
        EXPECT_EQ(folder.packageFiles(), 0);
        EXPECT_EQ(folder.workPadRows(), 0);
        EXPECT_EQ(folder.recordedPackages(), 0);
        EXPECT_EQ(folder.draftFiles(), 0);
    }
    EXPECT_GE(withinHandOver, kKillsWithinTheImport);
    EXPECT_GT(aimed, 0);
    EXPECT_GE(betweenCommitAndDeletion, aimed) << "a run without a kill between the commit and the deletions "
                                                  "proves nothing about them";
    std::printf("hand-over %lld ms; kills within it: %d (%d before the commit, %d between the commit and the "
                "deletions, %d after the deletions); after it, the post in its draft only: %d; aimed after the "
                "commit: %d\n",
                static_cast<long long>(span), withinHandOver, beforeCommit, betweenCommitAndDeletion, afterDeletion,
                inDraftOnly, aimed);
}

} // namespace
