// A write that fails says why in the system's own words and leaves the
// earlier file as it was; rights are only ever taken away.
#include "platform/system/FileWrite.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns only the permission bits (mode & 0777), dropping the file type and the setuid, setgid
// and sticky bits, so results compare directly with octal literals such as 0600. A failed stat is
// reported and leaves st zeroed, which gives 0.
int modeOf(const QString &path)
{
    struct stat st
    {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 0777;
}

// A folder this process cannot write into while the object lives: without
// write permission, or for root, whom permissions do not stop, immutable.
class ReadOnlyFolder
{
public:
    // Root passes permission checks, so for root the folder is made immutable with chattr +i;
    // status stays -1 if the command cannot run. Other users get owner read and search on the
    // folder but no write.
    explicit ReadOnlyFolder(const QString &folder)
        : m_folder(folder)
    {
        if (::geteuid() == 0) {
            int status = -1;
            runCommand(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}, &status);
            EXPECT_EQ(status, 0) << "chattr (e2fsprogs) is needed to make a folder read-only for root";
        } else {
            EXPECT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
    }
    // Undoes whichever route the constructor took and gives owner write back, so QTemporaryDir can
    // remove the folder afterwards.
    ~ReadOnlyFolder()
    {
        if (::geteuid() == 0)
            runCommand(QStringLiteral("chattr"), {QStringLiteral("-i"), m_folder});
        else
            QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The errno text each route produces: EPERM for an immutable folder, EACCES for a folder
    // without the write bit.
    static std::string reason() { return ::geteuid() == 0 ? "Operation not permitted" : "Permission denied"; }

private:
    QString m_folder;
};

// Files larger than `bytes` cannot be written while the object lives; the
// signal that would end the process is ignored, so the write fails instead.
class FileSizeLimit
{
public:
    // SIGXFSZ is ignored first, because a write past the limit would otherwise end the test
    // process. Only the soft limit is lowered and the hard limit is kept, so the destructor can
    // raise it back.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    // Restores the saved limit and then the saved signal handler.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

TEST(FileWrite, AFailedWriteSaysWhyAndKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Pelora.ini"));
    ASSERT_EQ(writeFileWhole(file, "earlier"), "");

    struct Row
    {
        const char *name;
        QString path;
        // Returns a holder that imposes the failure while it lives. shared_ptr<void> keeps the
        // real deleter, so the right destructor runs; nullptr means the row needs no condition.
        std::function<std::shared_ptr<void>()> condition;
        std::string reason;
    };
    const Row rows[] = {
        {"read-only folder", file, [&] { return std::make_shared<ReadOnlyFolder>(dir.path()); },
         ReadOnlyFolder::reason()},
        {"missing folder", dir.filePath(QStringLiteral("gone/Pelora.ini")), [] { return nullptr; },
         "No such file or directory"},
        {"file size limit", file, [] { return std::make_shared<FileSizeLimit>(1000); }, "File too large"},
    };
    // Each of the three conditions is tried with and without ownerOnly: 3 × 2 = 6 failing writes.
    for (const Row &r : rows) {
        for (const bool ownerOnly : {false, true}) {
            std::string reason;
            {
                // The inner scope lifts the condition before the checks, so the earlier file can
                // be read and the folder listed under normal rights.
                const std::shared_ptr<void> held = r.condition();
                // 5000 bytes exceed the 1000-byte limit of the third row.
                reason = writeFileWhole(r.path, std::string(5000, 'x'), ownerOnly);
            }
            EXPECT_EQ(reason, r.reason) << r.name;
            EXPECT_EQ(readFileBytes(file), "earlier") << r.name;
            // Hidden is included so that a leftover dot-named temporary file would show up as
            // well.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Pelora.ini")})
                << r.name << ": a temporary file was left";
        }
    }
}

TEST(FileWrite, WhyAFileCannotBeMadeIsFoundWithoutLeavingOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lock = dir.filePath(QStringLiteral("WorkPad.lock"));
    // Probing a path that can be created reports no reason and must not leave the file behind.
    EXPECT_EQ(whyFileCannotBeMade(lock), "");
    EXPECT_FALSE(QFile::exists(lock));
    {
        ReadOnlyFolder readOnly(dir.path());
        EXPECT_EQ(whyFileCannotBeMade(lock), ReadOnlyFolder::reason());
    }
    EXPECT_EQ(whyFileCannotBeMade(dir.filePath(QStringLiteral("gone/WorkPad.lock"))), "No such file or directory");

    // One that is there: whether it can be written, and it stays as it was.
    writeFileBytes(lock, "4242");
    // For an existing file only its writability is checked; reading it afterwards shows the probe
    // did not truncate or rewrite it.
    EXPECT_EQ(whyFileCannotBeMade(lock), "");
    EXPECT_EQ(readFileBytes(lock), "4242");
    if (::geteuid() == 0) {
        int status = -1;
        runCommand(QStringLiteral("chattr"), {QStringLiteral("+i"), lock}, &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(whyFileCannotBeMade(lock), "Operation not permitted");
        runCommand(QStringLiteral("chattr"), {QStringLiteral("-i"), lock});
    } else {
        ASSERT_TRUE(QFile::setPermissions(lock, QFile::ReadOwner));
        EXPECT_EQ(whyFileCannotBeMade(lock), "Permission denied");
    }
    EXPECT_EQ(readFileBytes(lock), "4242");
}

TEST(FileWrite, OwnerOnlyFilesAndRightsTakenAway)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString secret = dir.filePath(QStringLiteral("Proxy.ini"));
    ASSERT_EQ(writeFileWhole(secret, "x", true), "");
    EXPECT_EQ(modeOf(secret), 0600);

    const QString file = dir.filePath(QStringLiteral("open"));
    writeFileBytes(file, "x");
    // In each pair the group and other bits are cleared and the owner bits stay: 0755 becomes 0700
    // and 0644 becomes 0600. 0400 and 0 have nothing to remove and stay as they were.
    for (const auto &[before, after] : {std::pair{0755, 0700}, {0644, 0600}, {0640, 0600}, {0400, 0400}, {0, 0}}) {
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), before), 0);
        EXPECT_TRUE(removeOthersRights(file));
        EXPECT_EQ(modeOf(file), after) << std::oct << before;
    }
    EXPECT_TRUE(removeOthersRights(dir.filePath(QStringLiteral("missing")))) << "nothing to do";
}

} // namespace
