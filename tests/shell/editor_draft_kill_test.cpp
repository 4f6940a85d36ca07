// An editor killed with SIGKILL loses nothing: a real editor process
// (editor_draft_worker, the editor role's own start and window) composes
// hundreds of collected items and types into the post, and is killed at a
// random point of its composition or its typing; the editors after it find
// every item exactly once and every word the killed one had seen written to
// its draft. Killed right after Post, it leaves either nothing to post again
// (the post is on the blog and its draft gone) or a draft that says the post
// may exist, so the next Post asks first; the blog never holds two.
#include "foundation/ContentPackager.h"
#include "store_publishing/blog_support.h"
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

constexpr int kItems = 300;

struct Folder
{
    QTemporaryDir dir;
    QString worker;

    Folder()
    {
        EXPECT_TRUE(dir.isValid());
        worker = installProgramInto(dir.path(), QStringLiteral(EDITOR_DRAFT_WORKER));
        EXPECT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("runtime")));
        ContentPackager packager(dir.path().toStdString() + "/DropData/");
        for (int i = 0; i < kItems; ++i) {
            char marker[32];
            std::snprintf(marker, sizeof marker, "item-%04d", i);
            packager.savePackage(packager.buildPackage(3, marker, "", "", "", "", std::string("<B>") + marker + "</B>"));
        }
    }

    void start(QProcess &p, const QStringList &args) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path() + QStringLiteral("/runtime"));
        p.setProcessEnvironment(env);
        p.start(worker, args);
        EXPECT_TRUE(p.waitForStarted(10000));
    }

    // What the editors after a kill find: the drafts they are offered and
    // the post they compose.
    QString recover() const
    {
        QProcess p;
        start(p, {QStringLiteral("recover")});
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    int draftFiles() const
    {
        return int(QDir(dir.path() + QStringLiteral("/Data/Drafts")).entryList({QStringLiteral("*.draft")}).size());
    }
};

std::map<int, int> count(const QString &html, const QString &pattern)
{
    std::map<int, int> seen;
    // The engine writes tags in lower case.
    QRegularExpressionMatchIterator it = QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption)
                                             .globalMatch(html);
    while (it.hasNext())
        ++seen[it.next().captured(1).toInt()];
    return seen;
}

// Reads the lines the worker says until `until` holds or ms pass.
void readUntil(QProcess &p, QByteArray &said, const std::function<bool()> &until, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!until() && !deadline.hasExpired() && p.state() == QProcess::Running) {
        p.waitForReadyRead(20);
        said += p.readAllStandardOutput();
    }
}

int lastKept(const QByteArray &said)
{
    const std::map<int, int> kept = count(QString::fromUtf8(said), QStringLiteral("kept (\\d+)"));
    return kept.empty() ? 0 : kept.rbegin()->first;
}

TEST(EditorDraftKill, EveryItemAndEveryKeptWordSurviveAKill)
{
    std::mt19937 random(std::random_device{}());
    // Up to about nine seconds from the start: some kills land in the
    // composition, most while the user types, some words after the draft
    // was written and some before.
    std::uniform_int_distribution<int> delayMs(0, 9000);
    constexpr int kRuns = 7;
    int duringStart = 0, whileTyping = 0, wordsChecked = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        Folder folder;
        QProcess p;
        folder.start(p, {QStringLiteral("type")});
        QElapsedTimer clock;
        clock.start();
        const int delay = delayMs(random);
        QByteArray said;
        readUntil(
            p, said, [&] { return clock.elapsed() >= delay; }, delay + 60000);
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        ASSERT_TRUE(p.waitForFinished(10000));
        said += p.readAllStandardOutput();
        const int kept = lastKept(said);
        if (said.contains("composed"))
            ++whileTyping;
        else
            ++duringStart;
        wordsChecked += kept;

        const QString found = folder.recover();
        const std::map<int, int> items = count(found, QStringLiteral("<B>item-(\\d{4})</B>"));
        ASSERT_EQ(int(items.size()), kItems) << "killed after " << delay << " ms";
        for (const auto &[item, n] : items)
            ASSERT_EQ(n, 1) << "item " << item;
        // Every word the killed editor had seen in its draft is there, once,
        // and the words there are the first ones typed, none missing.
        const std::map<int, int> words = count(found, QStringLiteral("word-(\\d{4})"));
        for (int w = 1; w <= kept; ++w)
            EXPECT_EQ(words.count(w) ? words.at(w) : 0, 1) << "word " << w << " of " << kept;
        if (!words.empty()) {
            EXPECT_EQ(words.rbegin()->first, int(words.size())) << "no word is missing before the last";
        }
        EXPECT_EQ(folder.draftFiles(), 0);
        EXPECT_TRUE(folder.recover().indexOf(QStringLiteral("item-")) < 0) << "the editors after them find nothing";
    }
    std::printf("kills during the start: %d, while typing: %d; words checked: %d\n", duringStart, whileTyping,
                wordsChecked);
    EXPECT_GT(whileTyping, 0);
}

TEST(EditorDraftKill, AKillRightAfterPostNeverLeadsToASecondPost)
{
    BlogPeer &peer = BlogPeer::instance();
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayMs(0, 400);
    constexpr int kRuns = 6;
    int markedDrafts = 0, posted = 0, notSent = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        peer.reset();
        peer.answer("metaWeblog.newPost", rpcResponse("<value><string>80</string></value>"));
        Folder folder;
        QProcess p;
        folder.start(p, {QStringLiteral("post"), QString::number(peer.port())});
        QByteArray said;
        readUntil(
            p, said, [&] { return said.contains("posting"); }, 60000);
        ASSERT_TRUE(said.contains("posting")) << p.readAllStandardError().toStdString();
        QThread::msleep(static_cast<unsigned long>(delayMs(random)));
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        ASSERT_TRUE(p.waitForFinished(10000));

        const int sent = int(peer.methods().size());
        notSent += sent == 0;
        ASSERT_LE(sent, 1) << "the killed editor posted once at most";
        const QString found = folder.recover();
        const bool drafted = found.contains(QStringLiteral("[draft "));
        if (drafted) {
            // Once the request went out, the post is offered back marked (or
            // with its id): the next Post asks and looks it up before
            // anything is sent again. Killed before, nothing was sent.
            const bool marked = found.contains(QStringLiteral("[draft mayExist=1 postId=]"))
                                || found.contains(QStringLiteral("postId=80]"));
            if (sent == 1) {
                EXPECT_TRUE(marked) << found.right(200).toStdString();
            }
            markedDrafts += marked;
            EXPECT_EQ(count(found, QStringLiteral("<B>item-(\\d{4})</B>")).size(), size_t(kItems));
        } else {
            // No draft: the post reached the blog, which holds it once.
            ++posted;
            EXPECT_EQ(sent, 1);
            EXPECT_EQ(count(found, QStringLiteral("<B>item-(\\d{4})</B>")).size(), 0u);
        }
    }
    std::printf("kills after Post: %d before the request went out, %d left a marked draft, %d left the post on the "
                "blog only\n",
                notSent, markedDrafts, posted);
}

} // namespace
