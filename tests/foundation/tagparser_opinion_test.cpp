// Attribute cases read by our tag parser, fixRelativeUrLs and the RTF writer,
// each compared with Python's html.parser as a second opinion.
#include "foundation/HtmlText.h"
#include "foundation/Rtf.h"
#include "foundation/TagParser.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringUtils.h"
#include "support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

const char *const Base = "http://host/dir/index.htm";

struct AttributeCase
{
    const char *name;
    std::string html;
    // The quote around the rewritten URL attributes.
    char quote = '"';
    std::string base = Base;
};

const AttributeCase cases[] = {
    {"empty element, double quotes", "<p>x<img src=\"pic.png\"/>y</p>"},
    {"empty element, single quotes", "<img src='pic.png'/>", '\''},
    {"empty element after a blank", "<img src=pic.png />"},
    {"slash of an unquoted value", "<a href=sub/>x</a>"},
    {"TAB between attributes", "<a\thref=\"page.htm\"\ttitle=\"t\">go</a>"},
    {"line breaks between attributes", "<img\r\nsrc=\"x.png\"\r\nalt=\"multi\r\nline\">"},
    {"line break in a quoted title", "<p>before <a title=\"line one\r\nline two\" href=\"p.htm\">link</a> after</p>"},
    {"line break in a quoted URL", "<a href=\"x.htm\r\nmore\">t</a>"},
    {"markup characters in a quoted value", "<a href=\"p.htm\" title=\"a > b < c\">t</a>"},
    {"the other quote inside", "<a href=\"p.htm\" title='say \"hi\"'>t</a>"},
    {"apostrophe inside double quotes", "<a title=\"it's\" href='q.htm'>t</a>", '\''},
    {"srcset", "<img srcset=\"a.png 1x,\tb.png 2x\" src=\"a.png\">"},
    {"srcset in a picture", "<picture><source srcset='w.webp 100w, v.webp 200w'><img src=a.png></picture>", '\''},
    {"line break element", "a<br/>b<br />c"},
    {"a < that opens no tag", "<p>a < b and c</p>"},
    {"double quote in the base URL", "<a href=\"p.htm\">t</a>", '"', "http://host/d\"x/index.htm"},
    {"single quote in the base URL", "<a href='p.htm'>t</a>", '\'', "http://host/d'x/index.htm"},
    {"attributes from the base URL", "<img src=p.png>", '"', "http://host/d\"onmouseover=alert(1)/x/"},
    {"attributes from the base URL, single quotes", "<img src='p.png'>", '\'', "http://host/d'onmouseover=alert(1)/x/"},
};

QString u(const std::string &bytes)
{
    return cp1252::toUnicode(bytes);
}

// Start and end tags as our parser reports them: the name in lower case,
// then each attribute's name in lower case and its value without quotes
// (null without "=").
QJsonArray ourTags(const std::string &html)
{
    QJsonArray tags;
    HtmlTagParser parser;
    parser.lines = strings::splitLines(html);
    parser.onTag = [&](HtmlTagParser &, const std::string &type, std::vector<std::string> &params, std::string &,
                       size_t, size_t, ModifyType &) {
        QJsonArray attributes;
        bool first = true;
        for (const std::string &item : params) {
            if (item == HtmlTagParser::kMarkCrlf || item == HtmlTagParser::kMarkCr || item == HtmlTagParser::kMarkLf
                || item == "/")
                continue;
            if (first) {
                first = false;
                continue;
            }
            const size_t eq = item.find('=');
            if (eq == std::string::npos) {
                attributes.append(QJsonArray{u(strings::toLowerAscii(item)), QJsonValue::Null});
                continue;
            }
            char quote = ' ';
            attributes.append(QJsonArray{u(strings::toLowerAscii(item.substr(0, eq))),
                                         u(HtmlTagParser::unquote(item.substr(eq + 1), quote))});
        }
        tags.append(QJsonArray{u(strings::toLowerAscii(type)), attributes});
    };
    parser.execute();
    return tags;
}

TEST(HtmlAttributes, AgreeWithPythonHtmlParser)
{
    QJsonArray input;
    for (const auto &c : cases) {
        input.append(QJsonObject{
            {"name", c.name},
            {"html", u(c.html)},
            {"base", u(c.base)},
            {"quote", QString(QChar(c.quote))},
            {"ours", ourTags(c.html)},
            {"fixed", u(RelativeUrlFixer::fixRelativeUrLs(c.base, c.html))},
            {"rtftext", u(htmlToText(rtfToHtml(htmlToRtf(c.html))))},
        });
    }
    int status = 0;
    const QByteArray out = runCommand(QStringLiteral("python3"), {QStringLiteral(TAGPARSER_OPINION_SCRIPT)}, &status,
                                      60000, QJsonDocument(input).toJson());
    ASSERT_EQ(status, 0) << out.toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(out).object();
    EXPECT_EQ(answer.value("checked").toInt(), static_cast<int>(std::size(cases))) << out.toStdString();
    for (const QJsonValue &problem : answer.value("problems").toArray())
        ADD_FAILURE() << problem.toString().toStdString();
}

// The RTF of a tag whose quoted attribute holds a line break, or that ends
// with "/>", holds the text around it and nothing of the tag. A picture that
// cannot be had is the one exception: its alternative text and address (the
// "/" before ">" belongs to an unquoted value) stand in its place.
TEST(HtmlAttributes, RtfWriterPrintsNoAttributeText)
{
    const std::string rtf = htmlToRtf("<p>one <span title=\"secret\r\nwords\">two</span> three<br/>four"
                                      "<img alt='hidden\r\ntext' src=x.png/>five</p>");
    for (const char *absent : {"secret", "words", "span"})
        EXPECT_EQ(rtf.find(absent), std::string::npos) << absent << "\n" << rtf;
    EXPECT_NE(rtf.find("one two three\\line fourhidden text [x.png/]five"), std::string::npos) << rtf;
}

} // namespace
