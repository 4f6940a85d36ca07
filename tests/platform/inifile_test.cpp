/*
 * Tests IniFile against exact file bytes: reads with case-insensitive section and key names, quote
 * stripping and number parsing; writes that keep comments, stray lines and order; line breaks
 * dropped from values; a missing file left uncreated; and failed writes raised as IniWriteError.
 * The last two tests run the writer program named by INI_WRITER through QProcess, once as two
 * writers at the same time and once under a file size limit. gtest builds a new fixture, and so a
 * new temporary folder, for each test.
 */
#include "platform/system/IniFile.h"
#include "support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test
{
protected:
    // Asserting here stops a test from using a path whose folder was never made.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path() const { return m_dir.filePath(QStringLiteral("Pelora.ini")); }
    std::string bytes() const { return toStd(readFileBytes(path())); }
    void put(const std::string &text) { writeFileBytes(path(), QByteArray::fromStdString(text)); }

    QTemporaryDir m_dir;
};

TEST_F(IniFileTest, ReadsLikeTheProfileFunctions)
{
    // Line ends are mixed on purpose: CRLF, a bare LF after the dragdrop header, and a final bare
    // CR, plus bytes above 0x7F that must come back unchanged.
    put("; leading comment\r\n"
        "[Editor]\r\n"
        "IncludePoweredBy = 0 \r\n"
        "Quoted=\"  spaced  \"\r\n"
        "Single='x'\r\n"
        "Half=\"x\r\n"
        "List=a,b,c\r\n"
        "Text=Caf\xe9 \x80\r\n"
        "Hex=0x10\r\n"
        "Blank= 5 \r\n"
        "Word=abc\r\n"
        "[ dragdrop ]\n"
        "ini_DD_ImgDropResponse=1\r");
    IniFile ini(path());
    EXPECT_EQ(ini.readString("EDITOR", "includepoweredby"), "0");
    EXPECT_FALSE(ini.readBool("editor", "IncludePoweredBy", true));
    EXPECT_EQ(ini.readString("Editor", "Quoted"), "  spaced  ");
    EXPECT_EQ(ini.readString("Editor", "Single"), "x");
    // A quote with no closing partner is kept as part of the value.
    EXPECT_EQ(ini.readString("Editor", "Half"), "\"x");
    EXPECT_EQ(ini.readString("Editor", "List"), "a,b,c");
    EXPECT_EQ(ini.readString("Editor", "Text"), "Caf\xe9 \x80");
    EXPECT_EQ(ini.readInteger("Editor", "Hex", 0), 16);
    EXPECT_EQ(ini.readInteger("Editor", "Blank", 0), 5);
    // A value that is not a number falls back to the given default.
    EXPECT_EQ(ini.readInteger("Editor", "Word", 7), 7);
    EXPECT_TRUE(ini.readBool("Editor", "Word", true));
    EXPECT_EQ(ini.readInteger("DragDrop", "ini_DD_ImgDropResponse", 0), 1);
    EXPECT_EQ(ini.readString("Editor", "Missing", "def"), "def");
    EXPECT_EQ(ini.readString("Nowhere", "List", "def"), "def");
    EXPECT_TRUE(ini.sectionExists("DRAGDROP"));
    EXPECT_EQ(ini.readSection("dragdrop"), std::vector<std::string>{"ini_DD_ImgDropResponse"});
}

TEST_F(IniFileTest, WritesKeepEverythingElse)
{
    put("; comment\r\n[Main]\r\nLeft=1\r\nnot a key line\r\n\r\n[Other]\r\nx=1\r\n");
    IniFile ini(path());
    ini.writeString("main", "LEFT", "2");           // replaced in place, under the given name
    ini.writeString("Main", "Top", "Caf\xe9 \x80"); // appended at the end of its section
    ini.writeBool("New", "Flag", true);             // a new section at the end
    ini.writeInteger("Other", "n", -3);
    // Top lands after the last non-blank line of Main, so the blank line still separates the
    // sections.
    EXPECT_EQ(bytes(), "; comment\r\n[Main]\r\nLEFT=2\r\nnot a key line\r\nTop=Caf\xe9 \x80\r\n\r\n"
                       "[Other]\r\nx=1\r\nn=-3\r\n[New]\r\nFlag=1\r\n");
    ini.deleteKey("Other", "x");
    // Erasing Main removes its header through the blank line before Other, but the comment above
    // it stays.
    ini.eraseSection("main");
    EXPECT_EQ(bytes(), "; comment\r\n[Other]\r\nn=-3\r\n[New]\r\nFlag=1\r\n");
}

TEST_F(IniFileTest, LineBreaksInAValueCannotInjectLines)
{
    IniFile ini(path());
    ini.writeString("EMail", "ini_SMTP_Server", "mail.example\r\n[Evil]\nx=1");
    // CR and LF are dropped, not replaced, so the pieces join into one value line and no Evil
    // section appears.
    EXPECT_EQ(bytes(), "[EMail]\r\nini_SMTP_Server=mail.example[Evil]x=1\r\n");
    EXPECT_FALSE(ini.sectionExists("Evil"));
}

TEST_F(IniFileTest, MissingFileReadsDefaultsAndIsNotCreated)
{
    IniFile ini(path());
    EXPECT_EQ(ini.readInteger("DragDrop", "x", 9), 9);
    EXPECT_FALSE(ini.sectionExists("DragDrop"));
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(IniFileTest, UnwritableFolderRaises)
{
    // New folders cannot be created under /proc, so the first write must fail.
    IniFile ini(QStringLiteral("/proc/pelora-no-such/Pelora.ini"));
    EXPECT_THROW(ini.writeString("a", "b", "c"), IniWriteError);
}

// Two processes write different keys of one file at the same time; the
// read-modify-write of each must never drop the other's keys.
TEST_F(IniFileTest, TwoProcessesWritingDifferentKeysLoseNothing)
{
    const int perProcess = 150;
    QProcess a, b;
    const QString writer = QStringLiteral(INI_WRITER);
    a.start(writer, {path(), QStringLiteral("A"), QString::number(perProcess)});
    b.start(writer, {path(), QStringLiteral("B"), QString::number(perProcess)});
    ASSERT_TRUE(a.waitForFinished(60000));
    ASSERT_TRUE(b.waitForFinished(60000));
    ASSERT_EQ(a.exitCode(), 0);
    ASSERT_EQ(b.exitCode(), 0);
    IniFile ini(path());
    // Keys k0..k149 must read back under both sections; -1 means a key was lost.
    for (const char *who : {"A", "B"})
        for (int i = 0; i < perProcess; ++i)
            EXPECT_EQ(ini.readInteger(who, "k" + std::to_string(i), -1), i) << who << i;
}

// A disk that fills up (here a file size limit of 4 KB, which fails the
// write the same way) stops the writes with the system's reason, and every
// write that did succeed is still whole on disk: never a truncated file.
TEST_F(IniFileTest, AFullDiskKeepsTheLastWholeFileAndSaysWhy)
{
    QProcess writer;
    // Ignoring XFSZ makes the oversized write fail with an error instead of killing the writer,
    // and exec keeps the writer's exit status; $0 and $1 are the two arguments after the script.
    writer.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 4; exec \"$0\" \"$1\" S 2000"),
                  QStringLiteral(INI_WRITER), path()});
    ASSERT_TRUE(writer.waitForFinished(60000));
    ASSERT_EQ(writer.exitCode(), 3) << writer.readAllStandardError().toStdString();
    const std::string message = writer.readAllStandardError().trimmed().toStdString();
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    EXPECT_EQ(message.find("Unknown error"), std::string::npos) << message;

    const QByteArray bytes = [&] {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // More than 1000 bytes shows many writes landed before the limit stopped them.
    ASSERT_GT(bytes.size(), 1000);
    EXPECT_LE(bytes.size(), 4096);
    EXPECT_TRUE(bytes.endsWith("\r\n")) << "the file ends with a whole line";
    IniFile ini(path());
    int kept = 0;
    // Counts keys k0, k1 and on that read back in order, stopping at the first missing one.
    while (ini.readInteger("S", "k" + std::to_string(kept), -1) == kept)
        ++kept;
    EXPECT_EQ(ini.readInteger("S", "k" + std::to_string(kept), -1), -1);
    // If 300 keys survived, the file must hold exactly 301 line breaks, so any partly written line
    // would break the count.
    EXPECT_EQ(bytes.count('\n'), kept + 1) << "a section line and every key written before the disk filled";
}

} // namespace
