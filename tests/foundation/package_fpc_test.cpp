// Packages exchanged with a second implementation of the format: a Free
// Pascal program over its class library's value writer and reader, compiled
// here with Debian's fpc.
#include "foundation/ContentPackager.h"
#include "platform/text/Cp1252.h"
#include "support/TempDir.h"
#include "package_support.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

class FpcPackagePeer : public ::testing::Test
{
protected:
    // Compiles the peer once for the whole suite into a temporary folder kept for every test: -FE
    // puts the program there and -FU its compiled units, and -v0 quiets the compiler. The captured
    // output is shown if the build fails.
    static void SetUpTestSuite()
    {
        // Created on the heap because it must outlive each test's fixture; TearDownTestSuite
        // deletes it, which removes the build.
        s_build = new QTemporaryDir;
        ASSERT_TRUE(s_build->isValid());
        const QString fpc = QStandardPaths::findExecutable(QStringLiteral("fpc"));
        ASSERT_FALSE(fpc.isEmpty()) << "fpc is not installed (scripts/install-deps installs it)";
        int status = -1;
        const QByteArray out = runCommand(fpc,
                                          {QStringLiteral("-v0"), QStringLiteral("-FE") + s_build->path(),
                                           QStringLiteral("-FU") + s_build->path(), QStringLiteral(PACKAGE_PEER_SOURCE)},
                                          &status, 120000);
        ASSERT_EQ(status, 0) << out.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete s_build;
        s_build = nullptr;
    }
    // Each test gets its own empty folder, so packages written by one test never reach the next.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_packager = std::make_unique<ContentPackager>(m_dir.path().toStdString() + "/");
    }

    static QString peer() { return s_build->filePath(QStringLiteral("package_peer")); }

    // The peer's "key=value" lines for a package file.
    static std::vector<std::pair<std::string, std::string>> peerRead(const std::string &file)
    {
        // EXPECT rather than ASSERT because gtest's fatal assertions return from the function and
        // only work in void functions; a failed run still hands back whatever was printed.
        int status = -1;
        const QByteArray out = runCommand(peer(), {QStringLiteral("read"), QString::fromStdString(file)}, &status);
        EXPECT_EQ(status, 0);
        std::vector<std::pair<std::string, std::string>> values;
        for (const QByteArray &line : out.split('\n')) {
            // Splits at the first '=', so a value may itself contain '='; lines with no '=' or
            // starting with one are dropped, such as the empty piece after the final newline.
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                values.emplace_back(line.left(eq).toStdString(), line.mid(eq + 1).toStdString());
        }
        return values;
    }

    static inline QTemporaryDir *s_build = nullptr;
    QTemporaryDir m_dir;
    std::unique_ptr<ContentPackager> m_packager;
};

// A text as the peer prints it: its UTF-16 code units in hex.
std::string unitsHex(const std::string &cp1252Text)
{
    std::string out;
    // Converts the Windows-1252 bytes to UTF-16 first, then prints each unit as four upper-case
    // hex digits, so "Caf\xE9" becomes 00430061006600E9.
    for (QChar c : cp1252::toUnicode(cp1252Text))
        out += QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper().toStdString();
    return out;
}

std::string bytesHex(const std::string &bytes)
{
    return QByteArray::fromStdString(bytes).toHex().toUpper().toStdString();
}

std::string doubleBitsHex(double d)
{
    uint64_t bits;
    // Copies the raw bits of the double so the comparison is exact: 45000.25 is compared as its 16
    // hex digits, not as decimal text that could round.
    std::memcpy(&bits, &d, 8);
    return QStringLiteral("%1").arg(bits, 16, 16, QLatin1Char('0')).toUpper().toStdString();
}

TEST_F(FpcPackagePeer, ReadsOurPackage)
{
    const std::string title = "Caf\xE9 \x81";
    const std::string preview = "\x80 price";
    const std::string source(300, 's');
    // A fixed clock makes the stored date known in advance, so its bits can be predicted.
    m_packager->setClock([] { return 45000.25; });
    // The non-ASCII title and preview and the 300-byte source take forms other than the short
    // string, and the content holds every byte value once.
    const std::string file = m_packager->savePackage(
        m_packager->buildPackage(4, title, preview, source, "http://example.com/item", "", allByteValues()));

    // The peer prints one line per value in file order: magic, version, item type, the date's
    // bits, the five texts from title to keywords, then the content and the second blob, empty
    // here because none was given.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"magic", "PeloraContentPackage"},
        {"version", "2"},
        {"type", "4"},
        {"date", doubleBitsHex(45000.25)},
        {"text", unitsHex(title)},
        {"text", unitsHex(preview)},
        {"text", unitsHex(source)},
        {"text", unitsHex("http://example.com/item")},
        {"text", ""},
        {"content", bytesHex(allByteValues())},
        {"second", ""},
    };
    EXPECT_EQ(peerRead(file), expected);
}

TEST_F(FpcPackagePeer, WeReadItsPackage)
{
    const std::string file = m_dir.filePath(QStringLiteral("peer.pcp")).toStdString();
    int status = -1;
    // The peer writes a package of its own; its printed output is ignored and only the exit status
    // matters.
    runCommand(peer(), {QStringLiteral("write"), QString::fromStdString(file)}, &status);
    ASSERT_EQ(status, 0);

    ASSERT_TRUE(m_packager->loadPackage(file));
    const PackageItem &item = m_packager->item();
    EXPECT_EQ(item.itemType, 4);
    EXPECT_EQ(item.creationDate, 45000.25);
    EXPECT_EQ(item.title, "Caf\xE9 \x81");            // raw bytes
    EXPECT_EQ(item.previewText, "Caf\xE9 \x81 \x80"); // a wide string
    EXPECT_EQ(item.sourceUrl, std::string(300, 's')); // a long string
    EXPECT_EQ(item.itemUrl, "http://example.com/item");
    EXPECT_EQ(item.keyWords, "");
    EXPECT_EQ(item.content, allByteValues());
    EXPECT_EQ(item.secondBlob, "");
}

} // namespace
