// The editing component against the real web engine, off-screen.
#include "platform/system/EngineCheck.h"
#include "platform/editing/HtmlEditor.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The pure layer.

TEST(EditingText, HtmlEscapeText)
{
    struct Row
    {
        const char *name;
        std::string text;
        std::string html;
    };
    const Row rows[] = {
        {"plain", "abc", "abc"},
        {"markup", "<b>&</b>", "&lt;b&gt;&amp;&lt;/b&gt;"},
        {"quotes", "say \"it's\"", "say &quot;it&#39;s&quot;"},
        {"line ends", "a\r\nb\nc\rd", "a<br>b<br>c<br>d"},
        {"script end", "</script>", "&lt;/script&gt;"},
        {"code page bytes pass", "caf\xE9 \x80", "caf\xE9 \x80"},
        // "&#20013;" carries a character; "&#233;" and "&#128;" name code page
        // characters, which the text holds as bytes, so they are typed text.
        {"carried references stay", "&#20013;&#128512; &#233; &#128; &#0; &#20013",
         "&#20013;&#128512; &amp;#233; &amp;#128; &amp;#0; &amp;#20013"},
        {"empty", "", ""},
    };
    for (const Row &r : rows)
        EXPECT_EQ(htmlEscapeText(r.text), r.html) << r.name;
}

TEST(EditingText, FontSizesInPoints)
{
    const int points[] = {8, 10, 12, 14, 18, 24, 36};
    for (int size = 1; size <= 7; ++size) {
        EXPECT_EQ(fontSizeToPoints(size), points[size - 1]);
        EXPECT_EQ(pointsToFontSize(points[size - 1]), size);
    }
    EXPECT_EQ(fontSizeToPoints(0), 0) << "unknown size";
    EXPECT_EQ(pointsToFontSize(17), 5) << "between sizes: the nearer one";
    EXPECT_EQ(pointsToFontSize(100), 7);
    EXPECT_EQ(pointsToFontSize(-3), 1);
}

// ---------------------------------------------------------------------------
// The component.

class Editing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString problem;
        ASSERT_TRUE(editingEngineAvailable(&problem)) << problem.toStdString();
        m_edit = std::make_unique<HtmlEditor>();
        // Tests run side by side, each starting an engine; loads get more
        // time than the 5 s of the editor window.
        m_edit->timeout = 60;
        m_edit->resize(640, 480);
        m_edit->show();
        QSignalSpy created(m_edit.get(), &HtmlEditor::created);
        ASSERT_TRUE(created.wait(60000)) << "the engine never got its first document ready";
        EXPECT_EQ(created.count(), 1);
    }

    // Waits, with a time-out, until a pushed state makes pred true.
    bool waitForDisplay(const std::function<bool()> &pred, int ms = 30000)
    {
        QSignalSpy spy(m_edit.get(), &HtmlEditor::displayChanged);
        QDeadlineTimer deadline(ms);
        while (!pred()) {
            if (deadline.hasExpired() || !spy.wait(int(std::max<qint64>(1, deadline.remainingTime()))))
                return pred();
        }
        return true;
    }

    void load(const std::string &html) { ASSERT_TRUE(m_edit->setDocumentHtml(html)); }

    std::unique_ptr<HtmlEditor> m_edit;
};

// A web server on loopback for the pictures of a post: it records the paths
// asked for, answers "/pic.gif" with a picture and leaves "/hang" unanswered.
class PictureServer : public QObject
{
    Q_OBJECT
public:
    PictureServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    std::string url(const char *path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_server.serverPort()) + path;
    }
    std::vector<std::string> paths;

signals:
    void requested();

private:
    void answer(QTcpSocket *socket)
    {
        const QByteArray head = socket->readAll();
        const QList<QByteArray> words = head.left(head.indexOf('\r')).split(' ');
        if (words.size() < 2)
            return;
        paths.push_back(words[1].toStdString());
        if (words[1] == "/pic.gif") {
            static const QByteArray gif = QByteArray::fromBase64("R0lGODlhAQABAAAAACwAAAAAAQABAAACAkQBADs=");
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nContent-Length: "
                          + QByteArray::number(gif.size()) + "\r\nConnection: close\r\n\r\n" + gif);
            socket->disconnectFromHost();
        }
        emit requested();
    }

    QTcpServer m_server;
};

TEST_F(Editing, DocumentRoundTrip)
{
    struct Row
    {
        const char *name;
        std::string html;
        std::string body;
    };
    const Row rows[] = {
        {"paragraph", "<p>Hello</p>", "<p>Hello</p>"},
        {"code page bytes", "<p>caf\xE9 \x80 \x93q\x94</p>", "<p>caf\xE9 \x80 \x93q\x94</p>"},
        {"outside the code page as references", "<p>&#20013;&#25991; &#8364;</p>", "<p>&#20013;&#25991; \x80</p>"},
        {"declared windows-1252 does not override",
         "<html><head><meta charset=\"windows-1252\"></head><body><p>\xE9\x80</p></body></html>", "<p>\xE9\x80</p>"},
        {"declared utf-8 does not override",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>"
         "<body><p>\xE9</p></body></html>",
         "<p>\xE9</p>"},
        {"comments and attributes", "<p class=\"a\" data-x=\"1\">x<!-- keep --></p><!-- after -->",
         "<p class=\"a\" data-x=\"1\">x<!-- keep --></p><!-- after -->"},
        {"empty", "", ""},
    };
    for (const Row &r : rows) {
        load(r.html);
        EXPECT_EQ(m_edit->bodyHtml(), r.body) << r.name;
    }
}

TEST_F(Editing, BodyHtmlExcludesTheHead)
{
    load("<!DOCTYPE html><html><head><title>T</title><style>p { color: red }</style></head>"
         "<body class=\"c\" bgcolor=\"#ffffff\"><p>b</p></body></html>");
    EXPECT_EQ(m_edit->bodyHtml(), "<p>b</p>");
    EXPECT_EQ(m_edit->documentHtml(), "<!DOCTYPE html>\n<html><head><title>T</title><style>p { color: red }</style>"
                                      "</head><body class=\"c\" bgcolor=\"#ffffff\"><p>b</p></body></html>");
}

// The copy kept for a page process that dies is taken a moment after each
// change, without the owner reading the document: what was typed comes back,
// characters outside the code page included, marked modified.
TEST_F(Editing, ADeadPageProcessGivesBackWhatWasTyped)
{
    load("<p>before</p>");
    m_edit->placeCaret(CaretPlace::DocumentEnd);
    m_edit->insertHtmlAtCaret("<i>typed &#20013; &#128512; \x80</i>");
    ASSERT_TRUE(m_edit->isModified());
    // The copy is taken in the background after the change.
    const QByteArray typed = QStringLiteral("<i>typed \u4e2d ").toUtf8();
    QDeadlineTimer copied(30000);
    while (!m_edit->keptDocument().contains(typed) && !copied.hasExpired())
        QTest::qWait(50);
    ASSERT_TRUE(m_edit->keptDocument().contains(typed)) << "no copy with the typed text within 30 s";
    QSignalSpy restored(m_edit.get(), &HtmlEditor::documentRestored);
    const qint64 pid = m_edit->pageProcessId();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(restored.wait(60000));
    QDeadlineTimer deadline(60000);
    while (!m_edit->isReady() && !deadline.hasExpired())
        QTest::qWait(50);
    const std::string body = m_edit->bodyHtml();
    EXPECT_NE(body.find("<i>typed &#20013; &#128512; \x80</i>"), std::string::npos) << body;
    EXPECT_NE(body.find("before"), std::string::npos) << body;
    EXPECT_TRUE(m_edit->isModified());
}

// Steady typing never pauses for a second, and the copy still follows it:
// keys pressed into the view for several seconds without a break, then the
// page process killed at once, give back all but the last moments' text.
TEST_F(Editing, ADeadPageProcessGivesBackSteadyTyping)
{
    load("<p>start</p>");
    m_edit->placeCaret(CaretPlace::DocumentEnd);
    m_edit->activateWindow();
    m_edit->focusDocument();
    ASSERT_TRUE(waitForDisplay([&] { return m_edit->documentHasFocus(); }));
    QWidget *input = QApplication::focusWidget();
    ASSERT_NE(input, nullptr);
    // The engine takes keys only once it knows that the focus is in editable
    // content, a moment after the focus arrives: a first word is typed until
    // it shows.
    bool taken = false;
    for (int attempt = 0; attempt < 20 && !taken; ++attempt) {
        QTest::keyClicks(input, QStringLiteral(" first"));
        taken = waitForDisplay([&] { return m_edit->bodyHtml().find("first") != std::string::npos; }, 500);
    }
    ASSERT_TRUE(taken) << m_edit->bodyHtml();

    // A word every tenth of a second or so, for six seconds.
    QElapsedTimer clock;
    clock.start();
    std::vector<std::pair<qint64, QString>> typed; // when each word was done
    for (int i = 0; clock.elapsed() < 6000; ++i) {
        const QString word = QStringLiteral(" w%1x").arg(i);
        QTest::keyClicks(input, word);
        typed.emplace_back(clock.elapsed(), word.trimmed());
        QTest::qWait(80);
    }
    ASSERT_GT(typed.size(), 20u);
    const qint64 end = clock.elapsed();
    // The keys reached the page (reading the body leaves the copy alone).
    ASSERT_TRUE(
        waitForDisplay([&] { return m_edit->bodyHtml().find(typed.back().second.toStdString()) != std::string::npos; },
                       10000))
        << m_edit->bodyHtml();
    QSignalSpy restored(m_edit.get(), &HtmlEditor::documentRestored);
    const qint64 pid = m_edit->pageProcessId();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(restored.wait(60000));
    QDeadlineTimer deadline(60000);
    while (!m_edit->isReady() && !deadline.hasExpired())
        QTest::qWait(50);
    const std::string body = m_edit->bodyHtml();
    ASSERT_NE(body.find("start"), std::string::npos) << body;
    // Everything typed up to three seconds before the end is back.
    for (const auto &[at, word] : typed) {
        if (at > end - 3000)
            break;
        EXPECT_NE(body.find(word.toStdString()), std::string::npos)
            << word.toStdString() << " (" << at << " ms of " << end << ") is missing: " << body;
    }
    EXPECT_TRUE(m_edit->isModified());
}

TEST_F(Editing, FiveMegabyteDocument)
{
    // One character outside the code page: every one costs the engine a font
    // fallback search, which makes a page of them slow on a machine without
    // CJK fonts.
    std::string body = "<p>&#20013;</p>";
    while (body.size() < 5u * 1024 * 1024)
        body += "<p>Paragraph " + std::to_string(body.size()) + ": caf\xE9 \x80 <b>bold</b> &amp; more</p>";
    load("<html><head><title>Big</title></head><body>" + body + "</body></html>");
    const std::string back = m_edit->bodyHtml();
    ASSERT_EQ(back.size(), body.size());
    EXPECT_TRUE(back == body) << "first difference at "
                              << std::mismatch(back.begin(), back.end(), body.begin()).first - back.begin();
}

TEST_F(Editing, ScriptsOfAPostNeverRun)
{
    // Each would mark the document if it ran; the image fails to load, so its
    // error handler would be called.
    const std::string mark = "document.documentElement.setAttribute('data-ran', ";
    load("<html><head><script>" + mark
         + "'head')</script></head>"
           "<body onload=\""
         + mark
         + "'onload')\">"
           "<p>text</p><script>"
         + mark
         + "'body')</script>"
           "<img src=\"pelora-edit:no-such-picture\" onerror=\""
         + mark
         + "'onerror')\">"
           "<svg onload=\""
         + mark
         + "'svg')\"></svg>"
           "<iframe srcdoc=\"<script>parent."
         + mark
         + "'frame')</script>\"></iframe>"
           "</body></html>");
    QSignalSpy complete(m_edit.get(), &HtmlEditor::documentComplete);
    ASSERT_TRUE(complete.wait(60000)) << "the load (picture included) never completed";
    const std::string html = m_edit->documentHtml();
    EXPECT_EQ(html.rfind("<html><head><script>", 0), 0u) << "the root element was marked: " << html;
    EXPECT_NE(html.find("onerror="), std::string::npos) << "the post's markup is kept as it is";
}

TEST_F(Editing, CommandsFormatTheSelection)
{
    struct Row
    {
        const char *name;
        EditCommand command;
        std::string argument;
        std::string body;
        std::function<bool(HtmlEditor &)> stateOn;
        std::string doc = "<p>one two three</p>";
    };
    const Row rows[] = {
        {"bold", EditCommand::Bold, "", "<p>one <b>two</b> three</p>", [](HtmlEditor &e) { return e.isBold(); }},
        {"italic", EditCommand::Italic, "", "<p>one <i>two</i> three</p>", [](HtmlEditor &e) { return e.isItalic(); }},
        {"underline", EditCommand::Underline, "", "<p>one <u>two</u> three</p>",
         [](HtmlEditor &e) { return e.isUnderline(); }},
        {"font size in points", EditCommand::FontSize, "24", "<p>one <font size=\"6\">two</font> three</p>",
         [](HtmlEditor &e) { return e.fontSize() == 24; }},
        {"colour", EditCommand::ForeColor, "#ff0000", "<p>one <font color=\"#ff0000\">two</font> three</p>",
         [](HtmlEditor &e) { return e.foreColor() == QColor(Qt::red); }},
        {"centre", EditCommand::JustifyCenter, "", "<p style=\"text-align: center; \">one two three</p>",
         [](HtmlEditor &e) { return e.justify() == JustifyCenter; }},
        {"alignment removed", EditCommand::JustifyNone, "", "<p>one two three</p>",
         [](HtmlEditor &e) { return e.justify() == JustifyNone; }, "<p align=\"right\">one two three</p>"},
    };
    for (const Row &r : rows) {
        load(r.doc);
        ASSERT_TRUE(m_edit->findText("two")) << r.name;
        ASSERT_TRUE(waitForDisplay([&] { return m_edit->canCopy(); })) << r.name << ": selection not reported";
        EXPECT_FALSE(r.stateOn(*m_edit)) << r.name << ": on before the command";
        m_edit->execCommand(r.command, r.argument);
        EXPECT_TRUE(waitForDisplay([&] { return r.stateOn(*m_edit); })) << r.name << ": state not reported";
        EXPECT_EQ(m_edit->bodyHtml(), r.body) << r.name;
        EXPECT_TRUE(m_edit->isModified()) << r.name;
    }
}

TEST_F(Editing, BoldAndItalicAreDisabledInAHeading)
{
    load("<h1>Title</h1><p>text</p>");
    ASSERT_TRUE(m_edit->findText("Title"));
    ASSERT_TRUE(waitForDisplay([&] { return m_edit->blockFormat() == "h1"; }));
    EXPECT_NE(m_edit->status(EditCommand::Bold), CommandStatus::Disabled) << "the engine itself allows it";
    EXPECT_FALSE(m_edit->canBold());
    EXPECT_FALSE(m_edit->canItalic());
    EXPECT_TRUE(m_edit->canUnderline());

    ASSERT_TRUE(m_edit->findText("text"));
    ASSERT_TRUE(waitForDisplay([&] { return m_edit->blockFormat() == "p"; }));
    EXPECT_TRUE(m_edit->canBold());
}

// The engine's own bold key, before any command of ours, writes the tag that
// blog servers expect, not a styled span.
TEST_F(Editing, TheBoldKeyWritesATagBeforeAnyCommand)
{
    load("<p>one two three</p>");
    ASSERT_TRUE(m_edit->findText("two"));
    m_edit->activateWindow();
    m_edit->focusDocument();
    ASSERT_TRUE(waitForDisplay([&] { return m_edit->documentHasFocus(); }));
    QWidget *input = m_edit->findChild<QWebEngineView *>()->focusProxy();
    ASSERT_NE(input, nullptr);
    // The engine takes keys a moment after the focus arrives.
    bool taken = false;
    for (int attempt = 0; attempt < 20 && !taken; ++attempt) {
        QTest::keyClick(input, Qt::Key_B, Qt::ControlModifier);
        taken = waitForDisplay([&] { return m_edit->bodyHtml() != "<p>one two three</p>"; }, 500);
    }
    ASSERT_TRUE(taken) << m_edit->bodyHtml();
    EXPECT_EQ(m_edit->bodyHtml(), "<p>one <b>two</b> three</p>");
}

TEST_F(Editing, InsertionAtTheCaretKeepsComments)
{
    const std::string block = "<!-- Technorati Tags -->Technorati Tags : "
                              "<a href=\"http://tags.example/tag/blog\" rel=\"tag\" target=\"_blank\">blog</a>"
                              "<!-- End Technorati Tags -->";
    load("<p>one two</p>");
    ASSERT_TRUE(m_edit->findText("two"));
    m_edit->insertHtmlAtCaret(block);
    EXPECT_EQ(m_edit->bodyHtml(), "<p>one " + block + "two</p>") << "selected text is kept, the block goes in front";

    // A second insertion follows the first.
    m_edit->insertHtmlAtCaret("<!--x-->");
    EXPECT_EQ(m_edit->bodyHtml(), "<p>one " + block + "<!--x-->two</p>");
}

TEST_F(Editing, ArgumentsWithQuotesNewlinesAndScriptEnds)
{
    const std::string nasty = "say \"hi\" it's\n</script><b>x</b> & \\ end";
    load("<p>X</p>");
    ASSERT_TRUE(m_edit->findText("X"));
    m_edit->insertTextAtCaret(nasty);
    EXPECT_EQ(m_edit->bodyHtml(), "<p>say \"hi\" it's<br>&lt;/script&gt;&lt;b&gt;x&lt;/b&gt; &amp; \\ endX</p>");

    EXPECT_TRUE(m_edit->findText("it's")) << "find with a quote";

    load("<p>X</p>");
    ASSERT_TRUE(m_edit->findText("X"));
    m_edit->insertHtmlAtCaret("<span title=\"a 'b'\">\"q\"\n</span>");
    EXPECT_EQ(m_edit->bodyHtml(), "<p><span title=\"a 'b'\">\"q\"\n</span>X</p>");

    load("<p>X</p>");
    ASSERT_TRUE(m_edit->findText("X"));
    m_edit->execCommand(EditCommand::Hyperlink, "http://e.example/?a='1'&b=\"2\"</script>");
    EXPECT_EQ(m_edit->bodyHtml(), "<p><a href=\"http://e.example/?a='1'&amp;b=&quot;2&quot;</script>\">X</a></p>");

    load("<p>X</p>");
    ASSERT_TRUE(m_edit->findText("X"));
    m_edit->execCommand(EditCommand::Image, "pic.png?a=\"1\"&b='2'</script>");
    EXPECT_EQ(m_edit->bodyHtml(), "<p><img src=\"pic.png?a=&quot;1&quot;&amp;b='2'</script>\"></p>");
}

TEST_F(Editing, ClipboardCommandsUseTheEngine)
{
    // The page may not touch the clipboard; the engine's own actions may.
    load("<p>one two</p>");
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    ASSERT_TRUE(m_edit->findText("two"));
    ASSERT_TRUE(waitForDisplay([&] { return m_edit->canCopy(); }));
    QSignalSpy copied(clipboard, &QClipboard::dataChanged);
    m_edit->execCommand(EditCommand::Copy);
    ASSERT_TRUE(copied.wait(30000));
    EXPECT_EQ(clipboard->text(), QStringLiteral("two"));
    EXPECT_TRUE(waitForDisplay([&] { return m_edit->canPaste(); }));

    // The engine's action travels apart from the scripts; the writes and
    // reads around it still happen in the order they were asked for.
    m_edit->placeCaret(CaretPlace::DocumentStart);
    m_edit->execCommand(EditCommand::Paste);
    m_edit->insertHtmlAtCaret("<!--after-->");
    EXPECT_EQ(m_edit->bodyHtml(), "<p>two<!--after-->one two</p>");
}

TEST_F(Editing, GridlinesNeverReachTheHtml)
{
    load("<table><tbody><tr><td>a</td></tr></tbody></table>");
    const std::string before = m_edit->documentHtml();
    m_edit->setShowBorders(true);
    EXPECT_TRUE(m_edit->showBorders());
    EXPECT_EQ(m_edit->documentHtml(), before);

    // A new document keeps the setting.
    load("<p>x</p>");
    EXPECT_TRUE(m_edit->showBorders());
    EXPECT_EQ(m_edit->documentHtml(), "<html><head></head><body><p>x</p></body></html>");
}

TEST_F(Editing, TablesAtTheCaret)
{
    load("<p>before</p>");
    ASSERT_TRUE(m_edit->findText("before"));
    m_edit->insertTable(2, 3, "Cap");
    EXPECT_EQ(m_edit->bodyHtml(),
              "<table width=\"100%\" border=\"1\" cellspacing=\"1\" cellpadding=\"1\"><caption>Cap</caption><tbody>"
              "<tr><td><br></td><td><br></td><td><br></td></tr><tr><td><br></td><td><br></td><td><br></td></tr>"
              "</tbody></table><p>before</p>");
    ASSERT_TRUE(waitForDisplay([&] { return m_edit->isInTableCell(); })) << "the caret goes into the first cell";
    EXPECT_TRUE(m_edit->canTableProperties());
    EXPECT_TRUE(m_edit->canDeleteColumns());

    int rows = 0, columns = 0;
    std::string caption;
    ASSERT_TRUE(m_edit->getTableInfo(rows, columns, caption));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(caption, "Cap");
    EXPECT_EQ(m_edit->tableAttrs.width, 100);
    EXPECT_TRUE(m_edit->tableAttrs.widthInPercent);

    m_edit->execCommand(EditCommand::InsertRow);
    ASSERT_TRUE(m_edit->getTableInfo(rows, columns, caption));
    EXPECT_EQ(rows, 3);

    m_edit->tableCellAttrs.bgColor = QColor(Qt::yellow);
    m_edit->tableCellAttrs.noWrap = true;
    m_edit->applyCellAttrs();
    ASSERT_TRUE(m_edit->getCellAttrs());
    EXPECT_EQ(m_edit->tableCellAttrs.bgColor, QColor(Qt::yellow));

    m_edit->setTableInfo(1, 1, "");
    ASSERT_TRUE(m_edit->getTableInfo(rows, columns, caption));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(caption, "");
}

TEST_F(Editing, FilesLoadInTheirOwnEncodingAndSaveBack)
{
    struct Row
    {
        const char *name;
        QByteArray bytes;
        std::string body;
    };
    const Row rows[] = {
        {"utf-8 declared",
         "<html><head><meta charset=\"utf-8\"></head><body><p>caf\xC3\xA9 \xE4\xB8\xAD</p></body></html>",
         "<p>caf\xE9 &#20013;</p>"},
        {"nothing declared is windows-1252", "<p>caf\xE9 \x80</p>", "<p>caf\xE9 \x80</p>"},
        {"byte-order mark wins",
         "\xEF\xBB\xBF<html><head><meta charset=\"windows-1252\"></head><body><p>\xC3\xA9</p>"
         "</body></html>",
         "<p>\xE9</p>"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString in = dir.filePath(QStringLiteral("in.htm"));
    const QString out = dir.filePath(QStringLiteral("out.htm"));
    for (const Row &r : rows) {
        writeFileBytes(in, r.bytes);
        m_edit->loadFromFile(in);
        EXPECT_EQ(m_edit->bodyHtml(), r.body) << r.name;
        EXPECT_FALSE(m_edit->isModified()) << r.name;

        m_edit->saveToFile(out);
        EXPECT_TRUE(readFileBytes(out).startsWith("\xEF\xBB\xBF")) << r.name;
        load("<p>other</p>");
        m_edit->loadFromFile(out);
        EXPECT_EQ(m_edit->bodyHtml(), r.body) << r.name << ": saved and loaded again";
    }
    EXPECT_THROW(m_edit->loadFromFile(dir.filePath(QStringLiteral("missing.htm"))), EditingError);
    EXPECT_THROW(m_edit->saveToFile(dir.filePath(QStringLiteral("no/such/folder/x.htm"))), EditingError);
}

TEST_F(Editing, NewDocumentLetsItsHandlerSetTheHtml)
{
    load("<p>old</p>");
    m_edit->newDocument();
    EXPECT_EQ(m_edit->bodyHtml(), "") << "without a handler the new document is empty";

    int calls = 0;
    QObject::connect(m_edit.get(), &HtmlEditor::newDocumentStarted, m_edit.get(), [&] {
        ++calls;
        m_edit->setDocumentHtml("<p>initial</p>");
        m_edit->setModified(false);
    });
    m_edit->newDocument();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m_edit->bodyHtml(), "<p>initial</p>");
    EXPECT_FALSE(m_edit->isModified());
}

TEST_F(Editing, WaitsAreGuarded)
{
    load("<p>x</p>");

    // A read asked for inside another read's wait is refused; the outer one
    // still gets its answer.
    bool refused = false;
    QTimer::singleShot(0, m_edit.get(), [&] {
        try {
            m_edit->bodyHtml();
        } catch (const EditingError &) {
            refused = true;
        }
    });
    EXPECT_EQ(m_edit->bodyHtml(), "<p>x</p>");
    EXPECT_TRUE(refused);

    // A component destroyed while a read waits: the read ends with an error
    // instead of touching freed memory.
    HtmlEditor *edit = m_edit.release();
    QTimer::singleShot(0, [edit] { delete edit; });
    try {
        edit->bodyHtml();
        ADD_FAILURE() << "a read of a destroyed component answered";
    } catch (const EditingError &e) {
        EXPECT_NE(std::string(e.what()).find("closed"), std::string::npos) << e.what();
    }
}

// A changed document stays modified until it is marked otherwise: the flag
// is answered from what the page pushed, without a read that would wait
// behind whatever the page is doing (timeout 0 makes any wait fail). A
// cleared flag is never answered from a push older than the clearing.
TEST_F(Editing, AModifiedDocumentAnswersWithoutWaiting)
{
    load("<p>x</p>");
    EXPECT_FALSE(m_edit->isModified());
    m_edit->placeCaret(CaretPlace::DocumentEnd);
    m_edit->insertTextAtCaret("y");
    ASSERT_TRUE(waitForDisplay([&] { return m_edit->canUndo(); }));
    m_edit->timeout = 0;
    EXPECT_NO_THROW(EXPECT_TRUE(m_edit->isModified()));
    m_edit->timeout = 60;
    m_edit->setModified(false);
    EXPECT_FALSE(m_edit->isModified()) << "the push from before the clearing is not taken";
    m_edit->setModified(true);
    EXPECT_TRUE(m_edit->isModified());
    load("<p>new</p>");
    EXPECT_FALSE(m_edit->isModified()) << "a new document starts unmodified";

    // A key that types is on its way into the document: it is modified,
    // without waiting for a page that may be busy with a large post. A key
    // that types nothing is asked about.
    QWidget *input = m_edit->findChild<QWebEngineView *>()->focusProxy();
    ASSERT_NE(input, nullptr);
    m_edit->focusDocument();
    QTest::keyClick(input, Qt::Key_Left);
    EXPECT_FALSE(m_edit->isModified());
    QTest::keyClick(input, Qt::Key_Z);
    m_edit->timeout = 0;
    EXPECT_NO_THROW(EXPECT_TRUE(m_edit->isModified()));
    m_edit->timeout = 60;
}

// While nothing that may change the document is on its way (no write
// since the page last told its state, no key, drop or input-method text
// that may edit), the flag is that state's, without asking a page that may
// be busy for seconds with a long post (timeout 0 makes any wait fail).
// After anything that may have changed it, the page is asked.
TEST_F(Editing, TheModifiedFlagAnswersWithoutThePageWhenNothingIsOnItsWay)
{
    QWidget *input = m_edit->findChild<QWebEngineView *>()->focusProxy();
    ASSERT_NE(input, nullptr);
    struct Row
    {
        const char *name;
        std::function<void()> act;
        bool answersAtOnce;
    };
    const Row rows[] = {
        {"a document just loaded", [] {}, true},
        {"a key that moves the caret", [&] { QTest::keyClick(input, Qt::Key_Left); }, true},
        {"the engine's own undo key", [&] { QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier); }, false},
        {"a command", [&] { m_edit->execCommand(EditCommand::Bold); }, false},
        {"the flag cleared", [&] { m_edit->setModified(false); }, false},
    };
    for (const Row &r : rows) {
        load("<p>x</p>");
        m_edit->focusDocument();
        r.act();
        m_edit->timeout = 0;
        bool answered = true;
        bool modified = true;
        try {
            modified = m_edit->isModified();
        } catch (const EditingError &) {
            answered = false;
        }
        m_edit->timeout = 60;
        EXPECT_EQ(answered, r.answersAtOnce) << r.name;
        if (answered) {
            EXPECT_FALSE(modified) << r.name;
        }
        EXPECT_FALSE(m_edit->isModified()) << r.name;
    }
    // Once the page has told its state after the write, the state answers.
    load("<p>x</p>");
    m_edit->setModified(false);
    EXPECT_FALSE(m_edit->isModified());
    m_edit->timeout = 0;
    const auto answersAtOnce = [&] {
        try {
            return !m_edit->isModified();
        } catch (const EditingError &) {
            return false;
        }
    };
    EXPECT_TRUE(QTest::qWaitFor(answersAtOnce, 10000)) << "the state after the write never came";
    m_edit->timeout = 60;
}

// The first change of a clean document is told at once, whatever made it:
// here the engine's own typing command (as a drop or the engine's own menu
// would change it, with no key counted), after which the page stays busy for
// seconds, as a long post keeps it busy laying itself out again. The
// modified flag does not wait for the state that follows (timeout 0 makes
// any wait fail).
TEST_F(Editing, AChangeMadeWithoutAKeyIsModifiedAtOnce)
{
    load("<p>x</p>");
    EXPECT_FALSE(m_edit->isModified());
    m_edit->placeCaret(CaretPlace::DocumentEnd);
    m_edit->findChild<QWebEngineView *>()
        ->page()
        ->runJavaScript(QStringLiteral("document.execCommand('insertText', false, 'y');"
                                       "for (const t = performance.now(); performance.now() - t < 4000;) {}"),
                        QWebEngineScript::ApplicationWorld);
    m_edit->timeout = 0;
    const auto modified = [&] {
        try {
            return m_edit->isModified();
        } catch (const EditingError &) {
            return false;
        }
    };
    EXPECT_TRUE(QTest::qWaitFor(modified, 2000));
    m_edit->timeout = 60;
    EXPECT_EQ(m_edit->bodyHtml(), "<p>xy</p>");
}

// Once the application is told to quit, no event runs any more: a read that
// waits then ends (as a read without answer) instead of spinning for ever.
TEST_F(Editing, AWaitEndsWhenTheApplicationQuits)
{
    load("<p>x</p>");
    bool threw = false;
    QEventLoop outer;
    QTimer::singleShot(0, &outer, [&] {
        QCoreApplication::exit(0);
        try {
            m_edit->bodyHtml();
        } catch (const EditingError &) {
            threw = true;
        }
        outer.quit();
    });
    outer.exec();
    EXPECT_TRUE(threw);
    // The application runs again for the rest of the test.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_EQ(m_edit->bodyHtml(), "<p>x</p>");
}

TEST_F(Editing, ReadsThatTimeOutThrow)
{
    load("<p>x</p>");
    m_edit->timeout = 0;
    EXPECT_THROW(m_edit->bodyHtml(), EditingError);
    m_edit->timeout = 60;
    EXPECT_EQ(m_edit->bodyHtml(), "<p>x</p>") << "the late answer of the timed-out read is not taken for this one";
}

TEST_F(Editing, PicturesOfAPostLoadFromTheWeb)
{
    // Documents come from a scheme of our own that must not count as local
    // content: that would keep a post's pictures from loading.
    PictureServer server;
    QSignalSpy requested(&server, &PictureServer::requested);
    load("<p>x<img src=\"" + server.url("/pic.gif") + "\"></p>");
    ASSERT_TRUE(requested.count() > 0 || requested.wait(30000));
    EXPECT_EQ(server.paths, std::vector<std::string>{"/pic.gif"});
}

// A post's references to local files (absolute, relative to wherever the
// document comes from, as addresses, in pictures, styles and frames) never
// make the engine open them; the folder is watched for any open.
TEST_F(Editing, APostReadsNoLocalFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("pic.gif"));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromBase64("R0lGODlhAQABAAAAACwAAAAAAQABAAACAkQBADs="));
    file.close();
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_OPEN), 0);
    auto opened = [watch] {
        alignas(inotify_event) char buffer[4096];
        bool any = false;
        while (::read(watch, buffer, sizeof buffer) > 0)
            any = true;
        return any;
    };
    // The watch sees an open: the test's own read.
    ASSERT_TRUE(QFile(picture).open(QIODevice::ReadOnly));
    ASSERT_TRUE(opened());

    const std::string path = picture.toStdString();
    const std::string up = "../../../../../../../../../../../..";
    load("<html><head><link rel=\"stylesheet\" href=\"" + up + path
         + "\"></head><body>"
           "<img src=\"file://"
         + path + "\"><img src=\"" + path + "\"><img src=\"" + up + path
         + "\">"
           "<p style=\"background: url('"
         + up + path
         + "')\">x</p>"
           "<iframe src=\"file://"
         + path + "\"></iframe><a href=\"" + path + "\">link</a></body></html>");
    QSignalSpy complete(m_edit.get(), &HtmlEditor::documentComplete);
    ASSERT_TRUE(m_edit->isBusy() ? complete.wait(60000) : true) << "the load never completed";
    // Requests that were refused are not retried; give stray ones a moment.
    QTest::qWait(500);
    EXPECT_FALSE(opened()) << "the engine opened a file of the folder";
    ::close(watch);
    EXPECT_NE(m_edit->bodyHtml().find("<img src=\"file://" + path + "\">"), std::string::npos)
        << "the post keeps its references as they are";
}

TEST_F(Editing, BusyUntilStopped)
{
    PictureServer server;
    QSignalSpy requested(&server, &PictureServer::requested);
    load("<p>x<img src=\"" + server.url("/hang") + "\"></p>");
    ASSERT_TRUE(requested.count() > 0 || requested.wait(30000));
    EXPECT_TRUE(m_edit->isBusy()) << "the picture is still loading";
    EXPECT_TRUE(m_edit->isReady()) << "the text can be edited meanwhile";
    m_edit->stopLoading();
    EXPECT_FALSE(m_edit->isBusy());
    EXPECT_EQ(m_edit->bodyHtml(), "<p>x<img src=\"" + server.url("/hang") + "\"></p>");
}

TEST_F(Editing, PrintsToPdf)
{
    load("<p>printed</p>");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    ASSERT_TRUE(m_edit->printToPdf(pdf));
    EXPECT_TRUE(readFileBytes(pdf).startsWith("%PDF"));
}

} // namespace

#include "editing_test.moc"
