/*
 * Tests the binary package format and ContentPackager: the exact bytes PackageValueWriter gives
 * for integers and texts and PackageValueReader's reading of them, whole packages built, saved and
 * parsed from hand-assembled bytes, refusal of damaged or oversized input, and the drop folder's
 * file names, listing order and permissions. Expected bytes are assembled by small helpers from
 * tags and raw values. Each PackageTest gets a fresh temporary folder and a packager whose clock
 * always returns kFixedNow, so built packages are the same on every run. PackageDates checks the
 * conversion between day counts and QDateTime on its own.
 */
#include "foundation/ContentPackager.h"
#include "foundation/PackageValues.h"
#include "support/TempDir.h"
#include "package_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace std::string_literals;

constexpr double kFixedNow = 45000.5; // 15 March 2023, 12:00

// Copies the value's bytes in host order, so these match the format's little-endian numbers only
// on a little-endian machine.
std::string le32(int32_t v)
{
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

std::string le64(double v)
{
    std::string s(8, '\0');
    std::memcpy(s.data(), &v, 8);
    return s;
}

// Each int is narrowed to a single char, so 0xFF and -1 give the same byte.
std::string bytesOf(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}

// The 35 bytes every package starts with, for a given item type and date.
std::string fixedStart(int itemType, double date)
{
    // 22 bytes of magic (tag 6, length 0x14 = 20, then 20 letters), version 2 and the item type
    // each as a tag-2 byte integer, then tag 0x11 and 8 date bytes: 22 + 4 + 1 + 8 = 35. The item
    // type must fit in one byte.
    return "\x06\x14PeloraContentPackage"s + bytesOf({2, 2, 2, itemType}) + "\x11" + le64(date);
}

// Five empty texts: title to keywords.
std::string emptyTexts()
{
    // Each text is tag 6 with length 0; the explicit length 10 keeps the embedded zero bytes,
    // where construction from a plain C string would stop at the first.
    return std::string("\x06\x00\x06\x00\x06\x00\x06\x00\x06\x00", 10);
}

class PackageTest : public ::testing::Test
{
protected:
    // The drop folder is a subfolder that does not exist yet, so the constructor has to create it.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_packager = std::make_unique<ContentPackager>(folder());
        m_packager->setClock([] { return kFixedNow; });
    }
    std::string folder() const { return m_dir.path().toStdString() + "/DropData/"; }
    QString qFolder() const { return QString::fromStdString(folder()); }
    // Parses bytes in memory, with no file and no extension check.
    bool load(const std::string &bytes) { return m_packager->readBinaryPackage(bytes); }
    const PackageItem &item() const { return m_packager->item(); }

    QTemporaryDir m_dir;
    std::unique_ptr<ContentPackager> m_packager;
};

TEST_F(PackageTest, BuildsTheSampleBytes)
{
    const std::string content(100, 'c');
    // With every text empty the content starts at offset 45: its length 100 fits in a byte (tag
    // 2), then the 100 bytes, then tag 2 and 0 for the empty second blob.
    const std::string package = m_packager->buildPackage(3, "", "", "", "", "", content);
    EXPECT_EQ(package, fixedStart(3, kFixedNow) + emptyTexts() + bytesOf({2, 100}) + content + bytesOf({2, 0}));
    // 35 fixed bytes + 10 for five empty texts + 2 + 100 + 2 = 149.
    ASSERT_EQ(package.size(), 35u + 10 + 2 + 100 + 2);
    EXPECT_EQ(package.substr(35, 2), "\x06\x00"s); // the first string starts at offset 35
}

TEST_F(PackageTest, IntegersTakeTheSmallestTag)
{
    struct Row
    {
        const char *name;
        int32_t value;
        std::string bytes;
    };
    // Each row sits at a boundary where the tag grows: tag 2 carries one byte, 3 two bytes and 4
    // four bytes. For example, -129 as 16 bits is 0xFF7F, stored low byte first as 0x7F 0xFF, and
    // 1000 = 3 * 256 + 232.
    const Row rows[] = {
        {"zero", 0, bytesOf({2, 0})},
        {"int8 max", 127, bytesOf({2, 127})},
        {"int8 min", -128, bytesOf({2, 0x80})},
        {"above int8", 128, bytesOf({3, 0x80, 0})},
        {"below int8", -129, bytesOf({3, 0x7F, 0xFF})},
        {"content of 1000", 1000, bytesOf({3, 232, 3})},
        {"int16 min", -32768, bytesOf({3, 0, 0x80})},
        {"above int16", 32768, bytesOf({4, 0, 0x80, 0, 0})},
        {"content of 40000", 40000, "\x04"s + le32(40000)},
        {"int32 min", std::numeric_limits<int32_t>::min(), "\x04"s + le32(std::numeric_limits<int32_t>::min())},
    };
    for (const Row &r : rows) {
        PackageValueWriter w;
        w.writeInteger(r.value);
        EXPECT_EQ(w.bytes(), r.bytes) << r.name;
        PackageValueReader reader(w.bytes());
        EXPECT_EQ(reader.readInteger(), r.value) << r.name;
        // Nothing may be left over, so the reader consumes exactly as many bytes as the writer
        // chose.
        EXPECT_EQ(reader.remaining(), 0u) << r.name;
    }
}

TEST_F(PackageTest, ContentLengthIsAnnouncedBeforeTheBytes)
{
    for (int size : {1000, 40000}) {
        const std::string content(size_t(size), 'x');
        const std::string package = m_packager->buildPackage(3, "", "", "", "", "", content);
        // 1000 needs the 2-byte form and 40000 the 4-byte one, so the content begins 3 or 5 bytes
        // after offset 45.
        const std::string announced = size == 1000 ? bytesOf({3, 232, 3}) : "\x04"s + le32(40000);
        EXPECT_EQ(package.substr(45, announced.size()), announced) << size;
        EXPECT_EQ(package.substr(45 + announced.size(), content.size()), content) << size;
    }
}

TEST_F(PackageTest, TextsTakeTheirTagByLengthAndContent)
{
    struct Row
    {
        const char *name;
        std::string text;
        std::string bytes;
    };
    // ASCII text up to 255 bytes takes tag 6 with a one-byte length, and 256 or more takes tag
    // 0x0C with a 4-byte length. The non-ASCII rows switch to tag 0x14 with UTF-8 at any length,
    // counted in UTF-8 bytes: 0xE9 becomes 2 bytes, 0x80 the 3-byte euro sign, and 300 'a' plus
    // 0xE9 gives 302.
    const Row rows[] = {
        {"empty", "", bytesOf({6, 0})},
        {"short", "abc",
         "\x06\x03"
         "abc"s},
        {"255 bytes", std::string(255, 'a'), "\x06\xFF"s + std::string(255, 'a')},
        {"256 bytes", std::string(256, 'a'), "\x0C"s + le32(256) + std::string(256, 'a')},
        {"300 bytes", std::string(300, 'a'), "\x0C"s + le32(300) + std::string(300, 'a')},
        {"e acute", "\xE9", "\x14"s + le32(2) + "\xC3\xA9"},
        {"undefined byte 0x81", "\x81", "\x14"s + le32(2) + "\xC2\x81"},
        {"euro sign", "\x80", "\x14"s + le32(3) + "\xE2\x82\xAC"},
        {"long with e acute", std::string(300, 'a') + "\xE9", "\x14"s + le32(302) + std::string(300, 'a') + "\xC3\xA9"},
    };
    for (const Row &r : rows) {
        PackageValueWriter w;
        w.writeString(r.text);
        EXPECT_EQ(w.bytes(), r.bytes) << r.name;
        PackageValueReader reader(w.bytes());
        // Reading turns the UTF-8 back into the original Windows-1252 bytes, the undefined 0x81
        // included.
        EXPECT_EQ(reader.readString(), r.text) << r.name;
    }
}

TEST_F(PackageTest, SavedPackageLoadsBack)
{
    const std::string title = "Caf\xE9 \x81\x80";
    const std::string package = m_packager->buildPackage(4, title, std::string(300, 'p'), "http://src.example/",
                                                         "http://item.example/a.png", "k1 k2", allByteValues());
    // The saved file holds exactly the built bytes, with nothing added around them.
    const std::string file = m_packager->savePackage(package);
    EXPECT_EQ(toStd(readFileBytes(QString::fromStdString(file))), package);

    // The title mixing 0xE9, 0x81 and 0x80 must come back byte for byte, the 300-byte preview goes
    // through the long form, and the content must be untouched.
    ASSERT_TRUE(m_packager->loadPackage(file));
    EXPECT_EQ(item().itemType, 4);
    EXPECT_EQ(item().creationDate, kFixedNow);
    EXPECT_EQ(item().title, title);
    EXPECT_EQ(item().previewText, std::string(300, 'p'));
    EXPECT_EQ(item().sourceUrl, "http://src.example/");
    EXPECT_EQ(item().itemUrl, "http://item.example/a.png");
    EXPECT_EQ(item().keyWords, "k1 k2");
    EXPECT_EQ(item().content, allByteValues());
    EXPECT_EQ(item().secondBlob, "");

    // clear() gives the empty state: item type -1, empty texts and date 0, the same state a failed
    // load leaves.
    m_packager->clear();
    EXPECT_EQ(item().itemType, -1);
    EXPECT_EQ(item().title, "");
    EXPECT_EQ(item().creationDate, 0);
}

TEST_F(PackageTest, ReadsEveryValueFormOfTheFormat)
{
    // head stops after the version and item type so each row supplies its own date value; tail is
    // five empty texts plus empty content and second blob.
    const std::string head = "\x06\x14PeloraContentPackage"s + bytesOf({2, 2, 2, 3});
    const std::string tail = emptyTexts() + bytesOf({2, 0, 2, 0});
    // Builds a tag 0x12 string: a count of UTF-16 units, then two bytes per unit in host order.
    const auto wide = [](const std::u16string &s) {
        std::string b = "\x12"s + le32(int32_t(s.size()));
        b.append(reinterpret_cast<const char *>(s.data()), s.size() * 2);
        return b;
    };
    struct Row
    {
        const char *name;
        std::string bytes;
        double date;
        std::string title;
    };
    // A date may also be a whole day count, for example tag 3 with bytes 0x10 0x27, which is
    // 0x2710 = 10000; NaN or infinity reads as 0 instead of failing. A wide title is converted to
    // Windows-1252, and U+4E2D, which that code page cannot hold, becomes &#20013; since 0x4E2D =
    // 20013. emptyTexts().substr(2) drops the first empty text because the title takes its place.
    const Row rows[] = {
        {"date as double", head + "\x11" + le64(1.75) + tail, 1.75, ""},
        {"date as whole days", head + bytesOf({3, 0x10, 0x27}) + tail, 10000, ""},
        {"date as 64-bit days", head + "\x13"s + std::string("\x40\x42\x0F\0\0\0\0\0", 8) + tail, 1000000, ""},
        {"NaN date reads as 0", head + "\x11" + le64(std::nan("")) + tail, 0, ""},
        {"infinite date reads as 0", head + "\x11" + le64(std::numeric_limits<double>::infinity()) + tail, 0, ""},
        {"wide title",
         head + "\x11" + le64(2) + wide(u"Caf\u00E9 \u0081\u20AC\u4E2D") + emptyTexts().substr(2)
             + bytesOf({2, 0, 2, 0}),
         2, "Caf\xE9 \x81\x80&#20013;"},
        {"long title",
         head + "\x11" + le64(2) + "\x0C"s + le32(3) + "abc" + emptyTexts().substr(2) + bytesOf({2, 0, 2, 0}), 2, "abc"},
        {"magic in lower case", "\x06\x14peloracontentpackage"s + bytesOf({2, 2, 2, 3}) + "\x11" + le64(2) + tail, 2,
         ""},
        {"bytes after the package are ignored", head + "\x11" + le64(2) + tail + "junk", 2, ""},
    };
    for (const Row &r : rows) {
        ASSERT_TRUE(load(r.bytes)) << r.name;
        EXPECT_EQ(item().itemType, 3) << r.name;
        EXPECT_EQ(item().creationDate, r.date) << r.name;
        EXPECT_EQ(item().title, r.title) << r.name;
    }
}

TEST_F(PackageTest, DamagedPackagesDoNotLoad)
{
    // Every field is filled, the second blob too, so the cuts below land inside each kind of
    // value.
    const std::string good = m_packager->buildPackage(1, "title", "preview", "src", "item", "keys", "content", "second");
    ASSERT_TRUE(load(good));

    // Every truncation of a valid package, down to the empty file.
    for (size_t n = 0; n < good.size(); ++n) {
        // Loading a good package first shows that a failed load also discards what was loaded
        // before, not merely that nothing was set.
        ASSERT_TRUE(load(good));
        EXPECT_FALSE(load(good.substr(0, n))) << "cut at " << n;
        EXPECT_EQ(item().itemType, -1) << "cut at " << n;
        EXPECT_EQ(item().title, "") << "cut at " << n;
    }

    // A valid fixed start with item type 3 and date 2; most rows below break what follows it.
    const std::string head = fixedStart(3, 2);
    struct Row
    {
        const char *name;
        std::string bytes;
    };
    // Only version 2 is accepted. Lengths are refused when negative (0xFF as a tag-2 integer is
    // -1) or longer than the bytes left, for the content, the second blob and each string form.
    // Values with the wrong kind of tag are refused, and the 64-bit integer form accepted for a
    // date is refused for the item type. substr(0, 26) keeps magic, version and type and puts the
    // tag 0x05 where the date's tag belongs.
    const Row rows[] = {
        {"version 1", "\x06\x14PeloraContentPackage"s + bytesOf({2, 1, 2, 3}) + "\x11" + le64(2) + emptyTexts()
                          + bytesOf({2, 0, 2, 0})},
        {"version 3", "\x06\x14PeloraContentPackage"s + bytesOf({2, 3, 2, 3}) + "\x11" + le64(2) + emptyTexts()
                          + bytesOf({2, 0, 2, 0})},
        {"other magic", "\x06\x14PeloraContentPackagX"s + bytesOf({2, 2, 2, 3}) + "\x11" + le64(2) + emptyTexts()
                            + bytesOf({2, 0, 2, 0})},
        {"negative content length", head + emptyTexts() + bytesOf({2, 0xFF}) + "x" + bytesOf({2, 0})},
        {"content longer than the file", head + emptyTexts() + "\x04"s + le32(0x7FFFFFFF) + "abc"},
        {"second block longer than the file", head + emptyTexts() + bytesOf({2, 0}) + "\x04"s + le32(1 << 30)},
        {"negative long string", head + "\x0C"s + le32(-5) + "abcde"},
        {"long string past the end", head + "\x0C"s + le32(0x7FFFFFF0) + "abc"},
        {"negative UTF-8 string", head + "\x14"s + le32(-1)},
        {"wide string past the end", head + "\x12"s + le32(0x7FFFFFFF) + "ab"},
        {"negative wide string", head + "\x12"s + le32(-2) + "abcd"},
        {"integer tag where a text belongs", head + bytesOf({2, 5})},
        {"extended float tag",
         head.substr(0, 26) + "\x05" + std::string(10, '\0') + emptyTexts() + bytesOf({2, 0, 2, 0})},
        {"text where the item type belongs",
         "\x06\x14PeloraContentPackage"s + bytesOf({2, 2, 6, 1, 'x'}) + "\x11" + le64(2)},
        {"64-bit integer as item type", "\x06\x14PeloraContentPackage"s + bytesOf({2, 2, 0x13, 1, 0, 0, 0, 0, 0, 0, 0})},
        {"magic as integer", bytesOf({2, 2, 2, 2})},
    };
    for (const Row &r : rows) {
        ASSERT_TRUE(load(good));
        EXPECT_FALSE(load(r.bytes)) << r.name;
        EXPECT_EQ(item().itemType, -1) << r.name;
        EXPECT_EQ(item().content, "") << r.name;
    }
}

TEST_F(PackageTest, FilesAreNamedByANewGuid)
{
    EXPECT_TRUE(QDir(qFolder()).exists()); // made, with its parents, by the constructor
    // Upper-case hex digits in groups of 8-4-4-4-12 inside braces, with the .pcp extension.
    const QRegularExpression guidName(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}\\.pcp$"));
    // savePackage writes whatever bytes it is given; these are not packages at all.
    const std::string a = m_packager->savePackage("a");
    const std::string b = m_packager->savePackage("b");
    EXPECT_NE(a, b);
    for (const std::string &f : {a, b}) {
        EXPECT_EQ(f.substr(0, folder().size()), folder());
        EXPECT_TRUE(guidName.match(QString::fromStdString(f.substr(folder().size()))).hasMatch()) << f;
    }
    // Nothing but the two packages is left behind: no temporary files.
    EXPECT_EQ(QDir(qFolder()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // newGuidText gives the same form that the saved file names have.
    EXPECT_TRUE(guidName.match(QString::fromStdString(newGuidText() + ".pcp")).hasMatch());
}

TEST_F(PackageTest, SavingIntoAMissingFolderThrows)
{
    // A fixed GUID makes the file name predictable, so the error message can be checked for it.
    m_packager->setGuidSource([] { return std::string("{FIXED}"); });
    // The constructor made the folder in SetUp; once it is removed, the save throws
    // PackageWriteError instead of writing the file.
    ASSERT_TRUE(QDir(qFolder()).removeRecursively());
    try {
        m_packager->savePackage("x");
        FAIL() << "no error";
    } catch (const PackageWriteError &e) {
        EXPECT_NE(std::string(e.what()).find("{FIXED}.pcp"), std::string::npos) << e.what();
    }
}

TEST_F(PackageTest, ListsPackagesInTheOrderTheyWereDropped)
{
    EXPECT_TRUE(m_packager->packageFiles().empty());

    // name, seconds of its modification time
    const std::pair<const char *, int> files[] = {
        {"c.pcp", 100}, {"A.PCP", 300}, {"b.pxp", 200}, {"a.pcp", 200}, {"notes.txt", 50}, {"x.pcp.tmp", 60},
    };
    // Sets both the access and the modification time to the given second, so the order does not
    // depend on how fast the files were written.
    for (const auto &[name, seconds] : files) {
        const QString path = qFolder() + QLatin1String(name);
        writeFileBytes(path, "x");
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    // A folder carrying the package extension must not be listed.
    ASSERT_TRUE(QDir(qFolder()).mkdir(QStringLiteral("folder.pcp")));

    // Oldest modification time first: c.pcp at 100, the two at 200 as a.pcp then b.pxp, and A.PCP
    // at 300. Extensions match regardless of case and include .pxp, while notes.txt, x.pcp.tmp and
    // the folder are left out.
    const std::vector<std::string> expected{folder() + "c.pcp", folder() + "a.pcp", folder() + "b.pxp",
                                            folder() + "A.PCP"};
    EXPECT_EQ(m_packager->packageFiles(), expected);
}

TEST_F(PackageTest, LoadPackageGoesByTheExtension)
{
    const std::string package = m_packager->buildPackage(3, "t", "", "", "", "", "body");
    // Of these names, only a .pcp extension in either case reads these binary bytes; the same
    // bytes named .pxp or .txt, or with no extension, do not load, and the title stays empty.
    const struct
    {
        const char *name;
        bool loads;
    } rows[] = {
        {"p.pcp", true}, {"P.PCP", true}, {"p.txt", false}, {"p.pxp", false}, {"p", false},
    };
    for (const auto &r : rows) {
        const std::string file = folder() + r.name;
        writeFileBytes(QString::fromStdString(file), QByteArray::fromStdString(package));
        EXPECT_EQ(m_packager->loadPackage(file), r.loads) << r.name;
        EXPECT_EQ(item().title, r.loads ? "t" : "") << r.name;
    }
    // A missing file answers false rather than throwing, under either extension.
    EXPECT_FALSE(m_packager->loadPackage(folder() + "missing.pcp"));
    EXPECT_FALSE(m_packager->loadPackage(folder() + "missing.pxp"));
}

TEST_F(PackageTest, UnreadablePackageAnswersFalseAndStays)
{
    // A good package is loaded first, so the checks below show that a failed load clears it.
    ASSERT_TRUE(m_packager->loadPackage(m_packager->savePackage(m_packager->buildPackage(3, "t", "", "", "", "", ""))));
    // A name of a package that cannot be read as a file.
    const std::string folderPackage = folder() + "folder.pcp";
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folderPackage)));
    // A folder under a package name answers false, clears the item and is left in place.
    EXPECT_FALSE(m_packager->loadPackage(folderPackage));
    EXPECT_EQ(item().itemType, -1);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folderPackage)));

    // A file without read permission (root reads it anyway).
    if (::geteuid() != 0) {
        const std::string locked = m_packager->savePackage(m_packager->buildPackage(3, "t", "", "", "", "", ""));
        // Mode 0 takes every permission away, so opening the file for reading fails; the file must
        // still exist afterwards.
        ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
        EXPECT_FALSE(m_packager->loadPackage(locked));
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(locked)));
    }
}

// Returns only the permission bits, without the file type bits of st_mode; a failed stat is
// reported and yields 0, because st starts zeroed.
int modeOf(const std::string &path)
{
    struct stat st
    {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

// Collected items are the user's alone, as in Data/: a new folder is 0700
// and every package 0600; an install made before keeps its items, and they
// and their folder lose what others could read. Rights are only taken away.
TEST_F(PackageTest, PackagesAndTheirFolderAreTheOwnersAlone)
{
    const std::string written = m_packager->savePackage(m_packager->buildPackage(3, "t", "", "", "", "", "body"));
    EXPECT_EQ(modeOf(written), 0600);
    EXPECT_EQ(modeOf(folder()), 0700);

    struct Row
    {
        const char *name;
        int folderMode;
        int packageMode;
        int folderAfter;
        int packageAfter;
    };
    // Each row prepares an older folder and package, then opening a ContentPackager on them must
    // clear the group and other bits: 0755 and 0644 become 0700 and 0600, while 0444 becomes 0400,
    // because the owner's missing write right is not given back.
    const Row rows[] = {
        {"open install", 0755, 0644, 0700, 0600},
        {"open to the group only", 0770, 0660, 0700, 0600},
        {"owner cannot write the package", 0755, 0444, 0700, 0400},
        {"private already", 0700, 0600, 0700, 0600},
    };
    for (const Row &r : rows) {
        const std::string old = m_dir.path().toStdString() + "/" + r.name + "/";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(old)));
        const std::string package = old + "{OLD}.pcp";
        writeFileBytes(QString::fromStdString(package),
                       QByteArray::fromStdString(m_packager->buildPackage(3, "kept", "", "", "", "", "")));
        ASSERT_EQ(::chmod(package.c_str(), r.packageMode), 0);
        ASSERT_EQ(::chmod(old.c_str(), r.folderMode), 0);

        // The modes change on construction, before any load, and the item must still load
        // afterwards.
        ContentPackager reopened(old);
        EXPECT_EQ(modeOf(old), r.folderAfter) << r.name;
        EXPECT_EQ(modeOf(package), r.packageAfter) << r.name;
        ASSERT_TRUE(reopened.loadPackage(package)) << r.name;
        EXPECT_EQ(reopened.item().title, "kept") << r.name;
    }
}

// A drop never writes more than the writer's limit; a larger file is
// refused before it is read, with a message naming it, and stays.
TEST_F(PackageTest, AFileOverTheWritersLimitIsRefusedAndKept)
{
    const std::string largest = folder() + "{LARGEST}.pcp";
    const std::string over = folder() + "{OVER}.pcp";
    const std::string overXml = folder() + "{OVER}.pxp";
    {
        // The largest item a drop makes loads.
        const std::string package = m_packager->buildPackage(3, "", "", "", "", "", std::string(kMaxPackageBytes, 'a'));
        ASSERT_LE(package.size(), kMaxPackageFileBytes);
        writeFileBytes(QString::fromStdString(largest), QByteArray::fromStdString(package));
    }
    EXPECT_TRUE(m_packager->loadPackage(largest));
    EXPECT_EQ(item().content.size(), kMaxPackageBytes);

    for (const std::string &file : {over, overXml}) {
        QFile f(QString::fromStdString(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the limit is refused on size alone, so what the file holds never matters.
        ASSERT_TRUE(f.resize(qint64(kMaxPackageFileBytes) + 1)); // sparse: nothing is written
        f.close();
        // Both extensions throw PackageTooLargeError instead of answering false, so the caller can
        // show its message.
        try {
            m_packager->loadPackage(file);
            ADD_FAILURE() << file << " was read";
        } catch (const PackageTooLargeError &e) {
            EXPECT_EQ(std::string(e.what()),
                      "The collected item file " + file
                          + " is too large to read (33 MB; a dropped item is at most 32 MB). It was not collected "
                            "and is left in its folder.");
        }
        // The refusal clears the item and leaves the file where it was.
        EXPECT_EQ(item().itemType, -1);
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file)));
    }
}

// The fuzzer's seeds are real packages: ours, one written by the Free Pascal
// peer, and XML packages in three encodings.
TEST_F(PackageTest, FuzzSeedsAreValidPackages)
{
    // Seeds are read from the source tree, and at least five are expected.
    const QDir seeds(QStringLiteral(PELORA_SOURCE_DIR "/fuzz/corpus/package"));
    const QStringList names = seeds.entryList(QDir::Files);
    ASSERT_GE(names.size(), 5);
    for (const QString &name : names) {
        EXPECT_TRUE(m_packager->loadPackage(seeds.filePath(name).toStdString())) << name.toStdString();
        EXPECT_NE(item().itemType, -1) << name.toStdString();
        // Each seed's title starts with "Caf" and byte 0xE9, so every encoding must decode to the
        // same Windows-1252 bytes.
        EXPECT_EQ(item().title.substr(0, 4), "Caf\xE9") << name.toStdString();
    }
}

TEST(PackageDates, DaysAndDateTimes)
{
    struct Row
    {
        const char *name;
        double days;
        QDateTime when;
    };
    // Days count from 30 December 1899, and the fraction is the time of day: 0.2625 * 24 = 6.3
    // hours, which is 6:18. For -1.25 the whole part goes back one day to 29 December and the 0.25
    // runs forward to 6:00, not back to 18:00 on the 28th.
    const Row rows[] = {
        {"day zero", 0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {"noon", 45000.5, QDateTime(QDate(2023, 3, 15), QTime(12, 0))},
        {"quarter past six", 45000.2625, QDateTime(QDate(2023, 3, 15), QTime(6, 18))},
        {"before day zero", -1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(daysToDateTime(r.days), r.when) << r.name;
        EXPECT_NEAR(dateTimeToDays(r.when), r.days, 1e-9) << r.name;
    }
    // NaN and values far out of range give an invalid QDateTime.
    EXPECT_FALSE(daysToDateTime(std::nan("")).isValid());
    EXPECT_FALSE(daysToDateTime(1e300).isValid());
    // A value a hair below day 2 rounds to midnight on 1 January 1900 instead of a moment before
    // it.
    EXPECT_EQ(daysToDateTime(1.99999999999), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
}

} // namespace
