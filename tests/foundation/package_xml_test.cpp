// XML packages (".pxp"), as other programs write them by hand or by tool.
#include "foundation/ContentPackager.h"
#include "platform/text/Cp1252.h"
#include "support/TempDir.h"

#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// The fixed clock value. Rows expect it in creationDate only when the package has a CREATE_DATE
// element, whatever date that element holds.
constexpr double kFixedNow = 45000.5;

class XmlPackageTest : public ::testing::Test
{
protected:
    // ASSERT_TRUE inside SetUp ends the test when the temporary folder could not be made. The
    // packager gets the folder path with a trailing slash and a clock that always returns
    // kFixedNow, so creation dates can be compared exactly.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_packager = std::make_unique<ContentPackager>(m_dir.path().toStdString() + "/");
        m_packager->setClock([] { return kFixedNow; });
    }
    // Writes the bytes under `name` in the temporary folder, replacing the file left by the
    // previous call with the same name, then returns loadPackage's result for that path.
    bool loadFile(const QByteArray &bytes, const char *name = "item.pxp")
    {
        const QString file = m_dir.filePath(QLatin1String(name));
        writeFileBytes(file, bytes);
        return m_packager->loadPackage(file.toStdString());
    }
    // A reference to the packager's current item, so it shows the result of the latest load,
    // successful or not.
    const PackageItem &item() const { return m_packager->item(); }

    QTemporaryDir m_dir;
    std::unique_ptr<ContentPackager> m_packager;
};

// A package with every element, in the given encoding.
QString fullPackage(const QString &declaration)
{
    return declaration
           + QStringLiteral("<PACKAGE>\r\n"
                            "  <CREATE_DATE>2005-01-02</CREATE_DATE>\r\n"
                            "  <CREATE_APP>Some Tool</CREATE_APP>\r\n"
                            "  <CREATE_APP_VERSION>1.2</CREATE_APP_VERSION>\r\n"
                            "  <FILE_TYPE>3</FILE_TYPE>\r\n"
                            "  <TITLE>Caf\u00E9 \u20AC 5 &amp; more</TITLE>\r\n"
                            "  <PREVIEW_TEXT>na\u00EFve</PREVIEW_TEXT>\r\n"
                            "  <ITEM_URL>http://item.example/</ITEM_URL>\r\n"
                            "  <SOURCE_URL>http://source.example/page?a=1&amp;b=2</SOURCE_URL>\r\n"
                            "  <KEYWORDS>k\u00FCrbis</KEYWORDS>\r\n"
                            "  <CONTENT>\r\n    <![CDATA[<P>Caf\u00E9 <B>bold</B></P>]]>\r\n  </CONTENT>\r\n"
                            "</PACKAGE>\r\n");
}

TEST_F(XmlPackageTest, LoadsInEveryEncoding)
{
    // %1 takes the encoding label, so the rows differ only in the label and the byte encoding of
    // the same package.
    const QString decl8 = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\r\n");
    struct Row
    {
        const char *name;
        QByteArray bytes;
    };
    // The last row has an ISO-8859-1 label but bytes from the cp1252 encoder; it must still give
    // the euro sign as byte 0x80, just as the windows-1252 row does.
    const Row rows[] = {
        {"UTF-8 without declaration", fullPackage(QString()).toUtf8()},
        {"UTF-8 declared", fullPackage(decl8.arg(QStringLiteral("UTF-8"))).toUtf8()},
        {"UTF-8 with BOM", QByteArray("\xEF\xBB\xBF") + fullPackage(decl8.arg(QStringLiteral("utf-8"))).toUtf8()},
        {"UTF-16 LE with BOM", QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)
                                   .encode(fullPackage(decl8.arg(QStringLiteral("UTF-16"))))},
        {"UTF-16 BE with BOM", QStringEncoder(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom)
                                   .encode(fullPackage(decl8.arg(QStringLiteral("UTF-16"))))},
        {"windows-1252",
         QByteArray::fromStdString(cp1252::fromUnicode(fullPackage(decl8.arg(QStringLiteral("windows-1252")))))},
        {"ISO-8859-1 label, single quotes", QByteArray::fromStdString(cp1252::fromUnicode(fullPackage(
                                                QStringLiteral("<?xml version='1.0' encoding = 'ISO-8859-1'?>\r\n"))))},
    };
    for (const Row &r : rows) {
        ASSERT_TRUE(loadFile(r.bytes)) << r.name;
        // Every encoding must give the same fields as cp1252 byte strings: é becomes 0xE9, €
        // becomes 0x80, and &amp; becomes a plain &.
        EXPECT_EQ(item().itemType, 3) << r.name;
        EXPECT_EQ(item().creationDate, kFixedNow) << r.name; // the time of reading
        EXPECT_EQ(item().title, "Caf\xE9 \x80 5 & more") << r.name;
        EXPECT_EQ(item().previewText, "na\xEFve") << r.name;
        EXPECT_EQ(item().itemUrl, "http://item.example/") << r.name;
        EXPECT_EQ(item().sourceUrl, "http://source.example/page?a=1&b=2") << r.name;
        EXPECT_EQ(item().keyWords, "k\xFC"
                                   "rbis")
            << r.name;
        // Only the CDATA text is kept; the CRLF and spaces around the section inside CONTENT are
        // dropped.
        EXPECT_EQ(item().content, "<P>Caf\xE9 <B>bold</B></P>") << r.name;
        // No element of fullPackage fills secondBlob, so it must stay empty after each load.
        EXPECT_EQ(item().secondBlob, "") << r.name;
    }
}

TEST_F(XmlPackageTest, ElementRules)
{
    // The defaults (itemType -1, empty title and content, date 0) describe an item with nothing
    // set; a row lists only the fields a load should fill.
    struct Row
    {
        const char *name;
        std::string body;
        bool loads;
        int itemType = -1;
        std::string title = {};
        std::string content = {};
        double date = 0;
    };
    // The document element's name is not checked, so a short <P> stands in for <PACKAGE>. As a
    // worked case, "FILE_TYPE not a number" loads but expects -1 rather than the primed 2, so text
    // that is not a number leaves the default. Rows that load without CREATE_DATE expect date 0.
    const Row rows[] = {
        {"empty document element", "<P/>", true},
        {"FILE_TYPE not a number", "<P><FILE_TYPE>abc</FILE_TYPE></P>", true, -1},
        {"FILE_TYPE blank", "<P><FILE_TYPE/></P>", true, -1},
        {"CREATE_DATE gives the time of reading", "<P><CREATE_DATE/></P>", true, -1, "", "", kFixedNow},
        {"empty element is empty text", "<P><TITLE></TITLE><FILE_TYPE>1</FILE_TYPE></P>", true, 1},
        {"only the first element of a name counts", "<P><TITLE>one</TITLE><TITLE>two<b/></TITLE></P>", true, -1, "one"},
        {"names are exact", "<P><title>x</title><Title>y</Title></P>", true},
        {"only children of the document element", "<P><X><TITLE>deep</TITLE></X></P>", true},
        {"unknown elements may hold anything", "<P><X><Y/>z</X><CREATE_APP><a/></CREATE_APP></P>", true},
        {"character outside the code page", "<P><TITLE>\xE4\xB8\xAD</TITLE></P>", true, -1, "&#20013;"},
        {"entity and character references", "<P><TITLE>&lt;&#233;&#x20AC;&gt;</TITLE></P>", true, -1, "<\xE9\x80>"},
        {"internal entity expands to text", "<!DOCTYPE P [<!ENTITY e \"ee\">]><P><TITLE>&e;</TITLE></P>", true, -1,
         "ee"},
        {"CDATA keeps markup", "<P><CONTENT><![CDATA[<a href=\"x\">&amp;</a>]]></CONTENT></P>", true, -1, "",
         "<a href=\"x\">&amp;</a>"},
        {"blank text around CDATA is no node", "<P><CONTENT> \n <![CDATA[x]]>\t</CONTENT></P>", true, -1, "", "x"},
        {"child element in CONTENT", "<P><CONTENT><B>bold</B></CONTENT></P>", false},
        {"child element in TITLE", "<P><TITLE>a<B/>b</TITLE></P>", false},
        {"text beside CDATA", "<P><CONTENT>a<![CDATA[b]]></CONTENT></P>", false},
        {"two CDATA sections", "<P><CONTENT><![CDATA[a]]><![CDATA[b]]></CONTENT></P>", false},
        {"comment inside", "<P><TITLE>a<!-- c --></TITLE></P>", false},
        {"entity that expands to an element", "<!DOCTYPE P [<!ENTITY e \"<b/>\">]><P><TITLE>&e;</TITLE></P>", false},
        {"undeclared entity", "<P><TITLE>&nbsp;</TITLE></P>", false},
        {"not well-formed", "<P><TITLE>x</P>", false},
        {"truncated", "<P><TITLE>x</TITLE>", false},
        {"no document element", "<?xml version=\"1.0\"?>", false},
        {"empty file", "", false},
        {"binary package bytes", "\x06\x14PeloraContentPackage\x02\x02", false},
    };
    // Each row starts from a primed item with title "old", type 2 and content "c", so any field a
    // row's load leaves untouched shows up as a mismatch.
    for (const Row &r : rows) {
        // A failing load clears what the last one left.
        ASSERT_TRUE(loadFile("<P><TITLE>old</TITLE><FILE_TYPE>2</FILE_TYPE><CONTENT>c</CONTENT></P>"));
        // ASSERT stops at the first row whose load result is wrong, because the field checks after
        // it would then compare against the wrong state.
        ASSERT_EQ(loadFile(QByteArray::fromStdString(r.body)), r.loads) << r.name;
        EXPECT_EQ(item().itemType, r.itemType) << r.name;
        EXPECT_EQ(item().title, r.title) << r.name;
        EXPECT_EQ(item().content, r.content) << r.name;
        EXPECT_EQ(item().creationDate, r.date) << r.name;
    }
}

TEST_F(XmlPackageTest, UpperCaseExtensionLoads)
{
    // The file is named with an upper-case .PXP extension, and the load must still succeed and
    // read the title.
    ASSERT_TRUE(loadFile("<P><TITLE>t</TITLE></P>", "ITEM.PXP"));
    EXPECT_EQ(item().title, "t");
}

} // namespace
