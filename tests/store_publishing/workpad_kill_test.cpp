// The hand-over of collected items survives a kill at any point: the real
// program, started to compose 2,000 collected items, is killed with SIGKILL
// at random points of its import; the next editor composes every item
// exactly once.
#include "foundation/ContentPackager.h"
#include "platform/SqliteDatabase.h"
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
    int packageFiles() const { return static_cast<int>(QDir(dir.path() + QStringLiteral("/DropData")).entryList(QDir::Files).size()); }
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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path() + QStringLiteral("/runtime"));
        p.setProcessEnvironment(env);
        p.start(program, {QStringLiteral("-a=Editor"), QStringLiteral("-p=\"-1\"")});
        EXPECT_TRUE(p.waitForStarted(10000));
    }

    // How often each item appears in the post the next editor composes.
    std::map<int, int> recover() const
    {
        QProcess p;
        p.start(worker, {QStringLiteral("compose")});
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QString html = QString::fromUtf8(p.readAllStandardOutput());
        std::map<int, int> seen;
        QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("<B>item-(\\d{4})</B>")).globalMatch(html);
        while (it.hasNext())
            ++seen[it.next().captured(1).toInt()];
        return seen;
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
    std::uniform_int_distribution<qint64> delayUs(0, span * 1000);

    int withinImport = 0, beforeCommit = 0, afterCommit = 0, whileDeleting = 0;
    for (int attempt = 0; attempt < 4 * kKillsWithinTheImport && withinImport < kKillsWithinTheImport; ++attempt) {
        SCOPED_TRACE(attempt);
        Folder folder;
        QProcess p;
        folder.startEditor(p);
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(folder.lockFile()); }, 120000));
        QThread::usleep(static_cast<unsigned long>(delayUs(random)));
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        ASSERT_TRUE(p.waitForFinished(10000));

        const int files = folder.packageFiles();
        const int rows = folder.workPadRows();
        const int recorded = folder.recordedPackages();
        if (files == 0 && rows == 0 && recorded == 0)
            continue;  // killed after the hand-over was over: nothing left to recover
        if (rows == 0 && recorded > 0) {
            // Composed and cleared; killed while its files were being
            // deleted. Those items are used: the next editor only deletes
            // what is left of them.
            ++whileDeleting;
            EXPECT_TRUE(folder.recover().empty()) << files << " files were left";
            EXPECT_EQ(folder.packageFiles(), 0);
            EXPECT_EQ(folder.recordedPackages(), 0);
            continue;
        }
        ++withinImport;
        (rows == 0 ? beforeCommit : afterCommit)++;

        const std::map<int, int> seen = folder.recover();
        ASSERT_EQ(static_cast<int>(seen.size()), kPackages) << files << " files and " << rows << " rows were left";
        for (const auto &[item, count] : seen)
            ASSERT_EQ(count, 1) << "item " << item << " (" << files << " files and " << rows << " rows were left)";
        EXPECT_EQ(folder.packageFiles(), 0);
        EXPECT_EQ(folder.workPadRows(), 0);
        EXPECT_TRUE(folder.recover().empty()) << "a second editor finds nothing";
    }
    EXPECT_GE(withinImport, kKillsWithinTheImport);
    std::printf("hand-over %lld ms; kills within the import: %d (%d before the commit, %d after it); "
                "while deleting the used files: %d\n",
                static_cast<long long>(span), withinImport, beforeCommit, afterCommit, whileDeleting);
}

} // namespace
