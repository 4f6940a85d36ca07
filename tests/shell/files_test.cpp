// The editor window's file and print commands on a real window and a real
// editing engine, off-screen.
#include "editor_window_support.h"

#include "foundation/AppPaths.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/images/ImageCodecs.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/editor/EditorFiles.h"
#include "support/NextDialog.h"
#include "support/TempDir.h"
#include "support/TestMessages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPageLayout>
#include <QRegularExpression>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A window with its file commands bound, a temporary folder and recorded
// message boxes; the file dialogs answer from `answers`.
class EditorFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No print server to ask: Print and Preview... run as on a machine
        // without any printer queue.
        qputenv("CUPS_SERVER", QFile::encodeName(dir.path() + QStringLiteral("/no-cups.sock")));
        ASSERT_TRUE(QPrinterInfo::availablePrinterNames().isEmpty());
        w = makeEditorWindow();
        ASSERT_TRUE(w);
        // Set before any document is loaded, so every test's load and display steps run with this
        // value.
        w->htmlEditor()->timeout = 60;
        // Binds the named actions that the tests look up and trigger through w->action(...);
        // without it those triggers would not reach the file commands.
        FileCommands::bindFileCommands(*w);
        // Replaces the file dialog: each request is recorded for the field checks, and the queued
        // answers are handed out front first. An empty queue answers with an empty string, which
        // the tests below treat as Cancel.
        FileCommands::setEditorFileDialog([this](QWidget *, const FileCommands::FileDialogRequest &r) {
            requests.push_back(r);
            if (answers.empty())
                return QString();
            // Erasing the front makes successive triggers take successive answers: answers {a, b}
            // gives a, then b, then an empty string.
            const QString a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
        // Crash reports are collected instead of shown, so most tests end by asserting the list is
        // empty.
        setCrashReporter([this](const std::string &message, const std::string &) { crashes.push_back(message); });
    }
    void TearDown() override
    {
        // The hooks are set through free functions and stay in place after the fixture is gone
        // unless reset here. The lambdas capture this fixture, or a test's locals, by reference.
        FileCommands::setEditorFileDialog(nullptr);
        FileCommands::setEditorPrintDialog(nullptr);
        FileCommands::setEditorPreview(nullptr);
        setCrashReporter(nullptr);
    }
    // Builds an absolute name in the temporary folder: path("post.htm") gives the folder path, a
    // slash and "post.htm".
    QString path(const char *name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }
    // An ASSERT inside a helper only returns from the helper: a failed load marks the test failed,
    // but the test goes on with the old document.
    void setHtml(const std::string &html) { ASSERT_TRUE(w->htmlEditor()->setDocumentHtml(html)); }

    // Created with the fixture, before SetUp runs, so SetUp can put the print-server socket path
    // inside it.
    QTemporaryDir dir;
    // Message boxes land here instead of on screen: shown records each box, and answers supplies
    // the button each box returns.
    TestMessages messages;
    std::unique_ptr<EditorWindow> w;
    // One entry per file dialog the commands opened, in order; tests check the count as well as
    // the fields.
    std::vector<FileCommands::FileDialogRequest> requests;
    // Queued paths for the fake file dialog, consumed front first.
    std::vector<QString> answers;
    std::vector<std::string> crashes;
};

// Mixes a raw byte above 127, markup, a named entity, and numeric entities in decimal and
// hexadecimal, so the round trip covers each way a character reaches the document.
const char kPost[] = "<p>Caf\xE9 <b>menu</b> &amp; prices &#8364;5 &#x263A;</p><p>Second line</p>";

TEST_F(EditorFiles, SaveAndLoadRoundTrip)
{
    setHtml(kPost);
    answers = {path("post.htm")};
    // Triggering the action goes through the dialog hook, unlike saveToHtmlFile with a name, so
    // the request fields can be checked.
    w->action("saveToFile")->trigger();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].save);
    EXPECT_TRUE(requests[0].confirmOverwrite);
    EXPECT_EQ(requests[0].filter, QStringLiteral("HTML Files (*.htm *.html)"));
    EXPECT_EQ(requests[0].defaultSuffix, QStringLiteral("htm"));
    // A save through the dialog makes the chosen file the window's current file.
    EXPECT_EQ(w->currentFileName(), fromQtPath(path("post.htm")));
    const QByteArray saved = readFileBytes(path("post.htm"));
    ASSERT_TRUE(saved.startsWith("\xEF\xBB\xBF")) << "UTF-8 with a byte-order mark";
    EXPECT_TRUE(saved.contains("Caf\xC3\xA9")) << saved.toStdString();
    // Either form is accepted, the raw UTF-8 character or a decimal entity, as long as the
    // character is not lost.
    EXPECT_TRUE(saved.contains("\xE2\x98\xBA") || saved.contains("&#9786;"))
        << "the character outside the code page survives";

    // Loaded into a clear document, saved again: the same bytes.
    w->clearDocument();
    // Clearing the document also forgets its file name, so the load below is what sets it again.
    EXPECT_TRUE(w->currentFileName().empty());
    answers = {path("post.htm")};
    w->action("loadFromFile")->trigger();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[1].save);
    EXPECT_EQ(requests[1].fileName, path("post.htm")) << "the dialog starts at the file last saved";
    EXPECT_EQ(w->currentFileName(), fromQtPath(path("post.htm")));
    // After a load, the view is reset to the editor and both view actions are enabled, whatever
    // view was in use before.
    EXPECT_EQ(w->viewMode(), 0);
    EXPECT_EQ(w->allowedViewModes(), 3);
    EXPECT_TRUE(w->action("viewEditor")->isEnabled());
    EXPECT_TRUE(w->action("viewSource")->isEnabled());
    EXPECT_TRUE(w->action("viewEditor")->isChecked());
    // A save given a file name needs no queued answer; the answers queue is empty at this point.
    EXPECT_TRUE(FileCommands::saveToHtmlFile(*w, fromQtPath(path("again.htm"))));
    // Byte-for-byte equality shows that load followed by save is stable: the byte-order mark, the
    // encoding and the markup all come back the same.
    EXPECT_EQ(readFileBytes(path("again.htm")), saved);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(crashes.empty());
}

// Loading a file over a changed post asks first, as closing does: No keeps
// the post and its file name, Yes loads.
TEST_F(EditorFiles, LoadOnAChangedPostAsksFirst)
{
    setHtml("<p>other</p>");
    // Writes the file that the two load attempts below will ask for.
    ASSERT_TRUE(FileCommands::saveToHtmlFile(*w, fromQtPath(path("other.htm"))));
    setHtml("<p>draft</p>");
    // This insert is the edit that sets the modified flag, and the assert confirms it before the
    // question depends on it.
    w->htmlEditor()->insertHtmlAtCaret("<i>typed</i>");
    ASSERT_TRUE(w->htmlEditor()->isModified());
    const std::string body = w->htmlEditor()->bodyHtml();
    const std::string fileName = w->currentFileName();

    // The file dialog answer is queued as well, so a No must be what stops the load, not a
    // cancelled dialog.
    messages.answers = {QMessageBox::No};
    answers = {path("other.htm")};
    w->action("loadFromFile")->trigger();
    EXPECT_EQ(messages.texts(),
              std::vector<std::string>{"The post has been changed. Discard the changes and load the file?"});
    EXPECT_EQ(w->htmlEditor()->bodyHtml(), body);
    EXPECT_TRUE(w->htmlEditor()->isModified());
    EXPECT_EQ(w->currentFileName(), fileName);

    // Only the boxes shown since the last clear are counted below, so the second trigger must ask
    // exactly once.
    messages.shown.clear();
    messages.answers = {QMessageBox::Yes};
    answers = {path("other.htm")};
    w->action("loadFromFile")->trigger();
    EXPECT_EQ(messages.shown.size(), 1u);
    // After Yes, the body is exactly the saved HTML, with no trace of the draft or the typed text.
    EXPECT_EQ(w->htmlEditor()->bodyHtml(), "<p>other</p>");
    EXPECT_EQ(w->currentFileName(), fromQtPath(path("other.htm")));
    EXPECT_TRUE(crashes.empty());
}

// A file that declares another charset is saved in UTF-8 and says so, so a
// program that reads it by its declaration reads the same characters.
TEST_F(EditorFiles, SavedFileDeclaresWhatItIsWrittenIn)
{
    // Declares the charset twice, once in each meta form, while its bytes hold a single byte above
    // 127 and a numeric entity for a character that charset cannot hold.
    writeFileBytes(path("latin.htm"), "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                      "charset=iso-8859-1\"><meta charset=\"iso-8859-1\"></head>"
                                      "<body><p>caf\xE9 &#20013;</p></body></html>");
    ASSERT_TRUE(FileCommands::loadFromHtmlFile(*w, fromQtPath(path("latin.htm"))));
    ASSERT_TRUE(FileCommands::saveToHtmlFile(*w, fromQtPath(path("saved.htm"))));
    const QByteArray saved = readFileBytes(path("saved.htm"));
    // Lowercasing first catches the declaration in any letter case.
    EXPECT_FALSE(saved.toLower().contains("iso-8859-1")) << saved.toStdString();
    // Starting at -1 means a command that never ran cannot pass as exit status 0.
    int status = -1;
    // The script collects every charset= value in the saved bytes and requires exactly one
    // distinct name. It then decodes the file with that name and prints the result as UTF-8. A
    // contradictory declaration fails the assert, and a wrong one garbles the text checked below.
    const QByteArray text
        = runCommand(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import re, sys\n"
                                     "data = open(sys.argv[1], 'rb').read()\n"
                                     "names = set(n.lower() for n in re.findall(rb'charset=[\"\\']?([-\\w]+)', data))\n"
                                     "assert len(names) == 1, names\n"
                                     "sys.stdout.buffer.write(data.decode(names.pop().decode()).encode('utf-8'))\n"),
                      path("saved.htm")},
                     &status);
    ASSERT_EQ(status, 0);
    // The entity must come out as the character it names, next to the accented letter.
    EXPECT_TRUE(QString::fromUtf8(text).contains(QStringLiteral("caf\u00e9 \u4e2d"))) << text.toStdString();
    EXPECT_TRUE(crashes.empty());
}

TEST_F(EditorFiles, LoadChecksTheFileFirst)
{
    setHtml("<p>kept</p>");
    writeFileBytes(path("upper.HTML"), "<html><body><p>From capitals</p></body></html>");
    writeFileBytes(path("notes.txt"), "<p>text</p>");
    writeFileBytes(path("noext"), "<p>text</p>");
    struct Row
    {
        const char *name;
        const char *file;
        bool ok;
        const char *message;
    };
    // Rows run in order, and only the last one loads. The checks after the loop therefore see that
    // file's body and name, while each failing row is checked against "kept".
    const Row rows[] = {
        {"missing file", "absent.htm", false, FileCommands::kFileNotFound},
        {"text file", "notes.txt", false, FileCommands::kOnlyHtmlDocuments},
        {"no extension", "noext", false, FileCommands::kOnlyHtmlDocuments},
        {"extension in capitals", "upper.HTML", true, nullptr},
    };
    for (const Row &r : rows) {
        messages.shown.clear();
        // Each row is labelled with its name, so a failure tells which case broke.
        EXPECT_EQ(FileCommands::loadFromHtmlFile(*w, fromQtPath(path(r.file))), r.ok) << r.name;
        if (r.message) {
            ASSERT_EQ(messages.shown.size(), 1u) << r.name;
            EXPECT_EQ(messages.shown[0].text, r.message);
            EXPECT_EQ(messages.shown[0].kind, MessageKind::Plain);
            // A refused load leaves both the body and the empty file name untouched.
            EXPECT_NE(w->htmlEditor()->bodyHtml().find("kept"), std::string::npos) << r.name << ": unchanged";
            EXPECT_TRUE(w->currentFileName().empty()) << r.name;
        } else {
            EXPECT_TRUE(messages.shown.empty()) << r.name;
        }
    }
    EXPECT_NE(w->htmlEditor()->bodyHtml().find("From capitals"), std::string::npos);
    // After a successful load, the file dialog's starting name is the loaded file, capital
    // extension included.
    EXPECT_EQ(FileCommands::editorDialogFileName(*w), fromQtPath(path("upper.HTML")));
}

TEST_F(EditorFiles, SaveWithoutANameAsksForOne)
{
    setHtml("<p>ask</p>");
    answers = {path("asked.html")};
    // The call's result is false here. The written file and the file name checked below are what
    // show that the save happened.
    EXPECT_FALSE(FileCommands::saveToHtmlFile(*w, ""));
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(w->currentFileName(), fromQtPath(path("asked.html")));
    EXPECT_TRUE(readFileBytes(path("asked.html")).contains("ask"));
    // Cancelled: nothing written, nothing recorded.
    w->setCurrentFileName({});
    EXPECT_FALSE(FileCommands::saveToHtmlFile(*w, ""));
    EXPECT_TRUE(w->currentFileName().empty());
}

TEST_F(EditorFiles, SaveAsRtfReplacesTheFileAndReadsBack)
{
    setHtml("<p>Hello <b>bold</b> caf\xE9 world</p><p>Next paragraph</p>");
    // Save as RTF is an export: the checks below require that the current file name stays this
    // HTML name.
    w->setCurrentFileName("/somewhere/current.htm");
    // An old file much longer than the new RTF. If the writer overwrote it in place without
    // truncating, the trailing x's would remain.
    writeFileBytes(path("out.rtf"), QByteArray(10000, 'x'));
    answers = {path("out.rtf")};
    w->action("saveAsRtf")->trigger();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].confirmOverwrite);
    EXPECT_EQ(requests[0].filter, QStringLiteral("RTF Files (*.rtf)"));
    EXPECT_EQ(requests[0].defaultSuffix, QStringLiteral("rtf"));
    EXPECT_EQ(w->currentFileName(), "/somewhere/current.htm");
    const QByteArray rtf = readFileBytes(path("out.rtf"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf")) << rtf.left(40).toStdString();
    EXPECT_FALSE(rtf.contains("xxxx")) << "the old file is replaced, not overwritten in part";
    int status = -1;
    // unrtf turns the RTF into plain text. The status check makes a missing tool fail the test
    // instead of passing on empty output.
    const QByteArray text = runCommand(QStringLiteral("unrtf"), {QStringLiteral("--text"), path("out.rtf")}, &status);
    ASSERT_EQ(status, 0);
    // The expected text stops before the accented letter, so the check does not depend on how
    // unrtf writes it.
    EXPECT_TRUE(text.contains("Hello bold caf")) << text.toStdString();
    EXPECT_TRUE(text.contains("Next paragraph")) << text.toStdString();
    EXPECT_TRUE(crashes.empty());

    // Cancelled: no file.
    w->action("saveAsRtf")->trigger();
    // No answer is queued now, so the dialog returns an empty string. The check is that no file
    // named only by the default suffix appears.
    EXPECT_FALSE(QFile::exists(path(".rtf")));
}

// What the editing engine makes of a document with a table, a picture,
// colours and alignment comes out of Save as RTF as RTF tables, pictures,
// colours and alignment.
TEST_F(EditorFiles, SaveAsRtfKeepsWhatTheDocumentShows)
{
    // The 30 by 10 picture is shown 60 wide. picw and pich carry the file's pixels, while the goal
    // sizes are twips for the shown size: 60 × 15 = 900, and the height scaled by the same factor,
    // 20 × 15 = 300.
    imagecodecs::Image picture = imagecodecs::Image::blank(30, 10, 3, imagecodecs::PixelFormat::TrueColor);
    imagecodecs::writeFileBytes(path("pic.png"), imagecodecs::encodePng(picture));
    setHtml(
        "<p style=\"text-align: center\">Mid <font color=\"#ff0000\">red</font> E=mc<sup>2</sup></p>"
        "<ol start=\"4\"><li>four</li></ol>"
        "<p><img src=\""
        + toStd(QUrl::fromLocalFile(path("pic.png")).toEncoded())
        + "\" width=\"60\"></p>"
          "<table border=\"1\"><tbody><tr><td colspan=\"2\">wide</td></tr><tr><td>a</td><td>b</td></tr></tbody></table>");
    answers = {path("doc.rtf")};
    w->action("saveAsRtf")->trigger();
    const std::string rtf = toStd(readFileBytes(path("doc.rtf")));
    // Each fragment stands for one feature: centred text, the red colour-table entry, the
    // superscript, a list numbered from 4, the picture, the merged cells from colspan, the border
    // from border="1", and cells inside the table rows.
    for (const char *part : {"\\qc ", "\\red255\\green0\\blue0;", "\\super 2", "4.\\tab four",
                             "{\\pict\\pngblip\\picw30\\pich10\\picwgoal900\\pichgoal300", "\\clmgf", "\\clmrg",
                             "\\clbrdrt", "\\pard\\intbl wide\\cell ", "\\pard\\intbl b\\cell \\row"})
        EXPECT_NE(rtf.find(part), std::string::npos) << part << "\n" << rtf.substr(0, 3000);
}

// A picture the document names relative to its own file is read from
// beside that file, wherever the RTF goes; one that is not there is written
// as its alternative text and address.
TEST_F(EditorFiles, SaveAsRtfReadsRelativePicturesBesideTheDocument)
{
    // The document lives in post/ and its picture in post/pics/, but the RTF goes to elsewhere/.
    // The relative src can therefore only resolve against the document's own folder.
    ASSERT_TRUE(QDir().mkpath(path("post/pics")));
    ASSERT_TRUE(QDir().mkpath(path("elsewhere")));
    imagecodecs::Image picture = imagecodecs::Image::blank(30, 10, 3, imagecodecs::PixelFormat::TrueColor);
    imagecodecs::writeFileBytes(path("post/pics/a.png"), imagecodecs::encodePng(picture));
    writeFileBytes(path("post/doc.htm"), "<html><body><p>x<img src=\"pics/a.png\">y<img src=\"pics/gone.png\" "
                                         "alt=\"Gone\">z</p></body></html>");
    ASSERT_TRUE(FileCommands::loadFromHtmlFile(*w, fromQtPath(path("post/doc.htm"))));
    answers = {path("elsewhere/doc.rtf")};
    w->action("saveAsRtf")->trigger();
    const std::string rtf = toStd(readFileBytes(path("elsewhere/doc.rtf")));
    EXPECT_NE(rtf.find("{\\pict\\pngblip\\picw30\\pich10"), std::string::npos) << rtf.substr(0, 2000);
    // A missing picture becomes its alt text followed by its address in brackets, directly before
    // the next text.
    EXPECT_NE(rtf.find("Gone [pics/gone.png]z"), std::string::npos) << rtf.substr(0, 2000);
}

// A file that cannot be written is an error box that names the file and the
// cause, never the crash report; the document keeps its file name.
TEST_F(EditorFiles, WriteFailuresAreErrorBoxes)
{
    setHtml("<p>x</p>");
    // A folder named like the target file, so writing a file at that path must fail.
    QDir(dir.path()).mkdir(QStringLiteral("taken.rtf"));
    w->setCurrentFileName("/somewhere/current.htm");
    struct Row
    {
        const char *name;
        const char *action;
        const char *file;
        const char *cause;
    };
    // An empty cause matches any text, because find("") returns 0. For that row only the file name
    // is checked.
    const Row rows[] = {
        {"HTML into a missing folder", "saveToFile", "missing-folder/out.htm", "does not exist"},
        {"RTF into a missing folder", "saveAsRtf", "missing-folder/out.rtf", "does not exist"},
        {"RTF onto a folder", "saveAsRtf", "taken.rtf", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        messages.shown.clear();
        answers = {path(r.file)};
        w->action(r.action)->trigger();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
        EXPECT_NE(messages.shown[0].text.find(QFileInfo(path(r.file)).fileName().toStdString()), std::string::npos)
            << messages.shown[0].text;
        EXPECT_NE(messages.shown[0].text.find(r.cause), std::string::npos) << messages.shown[0].text;
        // A failed write, HTML or RTF, leaves the window's file name unchanged.
        EXPECT_EQ(w->currentFileName(), "/somewhere/current.htm");
    }
    EXPECT_TRUE(crashes.empty());
    // The save neither created the missing folder nor wrote anything into one.
    EXPECT_FALSE(QFile::exists(path("missing-folder")));
}

TEST_F(EditorFiles, PrintToAPdfFile)
{
    setHtml("<h1>Printed heading</h1><p>Body text to print</p>");
    // A disabled QAction ignores trigger(), so the test waits until Print is enabled before
    // relying on it.
    ASSERT_TRUE(waitForDisplay(*w, [&] { return w->action("print")->isEnabled(); }));
    QString chosen;
    // The hook stands in for the print dialog. Choosing PDF output sends the print to a file, and
    // chosen shows that the hook ran.
    FileCommands::setEditorPrintDialog([&](QWidget *, QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path("printed.pdf"));
        chosen = printer.outputFileName();
        return true;
    });
    w->action("print")->trigger();
    ASSERT_FALSE(chosen.isEmpty());
    const QByteArray pdf = readFileBytes(path("printed.pdf"));
    ASSERT_TRUE(pdf.startsWith("%PDF-")) << pdf.left(20).toStdString();
    int status = -1;
    // The "-" argument makes pdftotext write the extracted text to standard output.
    const QByteArray text = runCommand(QStringLiteral("pdftotext"), {path("printed.pdf"), QStringLiteral("-")}, &status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(text.contains("Printed heading")) << text.toStdString();
    EXPECT_TRUE(text.contains("Body text to print")) << text.toStdString();
    EXPECT_TRUE(messages.shown.empty());

    // The print dialog cancelled: nothing printed.
    FileCommands::setEditorPrintDialog([&](QWidget *, QPrinter &printer) {
        printer.setOutputFileName(path("cancelled.pdf"));
        return false;
    });
    w->action("print")->trigger();
    EXPECT_FALSE(QFile::exists(path("cancelled.pdf")));
}

// On a machine without any printer queue, Print offers Qt's own print
// dialog, whose "Print to File (PDF)" writes the post as a PDF with its text.
TEST_F(EditorFiles, PrintWithoutAPrinterWritesAPdfFromThePrintDialog)
{
    // The body mixes a raw byte above 127 with numeric entities from other scripts, so the PDF
    // must carry glyphs beyond ASCII.
    setHtml("<h1>Heading without a printer</h1><p>Caf\xE9 body &#8364;5 &#1082;&#1086;&#1090;</p>");
    ASSERT_TRUE(waitForDisplay(*w, [&] { return w->action("print")->isEnabled(); }));
    EXPECT_TRUE(w->action("printPreview")->isEnabled());

    const QString file = path("no-printer.pdf");
    QStringList offered;
    // No print hook is set, so the real dialog opens; this runs on it. The widgets are found by
    // their object names. If one is missing, the dialog is rejected so the modal loop ends and the
    // test can report the failure.
    onNextDialog([&](QDialog *d) {
        auto *printers = d->findChild<QComboBox *>(QStringLiteral("printers"));
        auto *fileName = d->findChild<QLineEdit *>(QStringLiteral("filename"));
        auto *buttons = d->findChild<QDialogButtonBox *>();
        if (!printers || !fileName || !buttons || !buttons->button(QDialogButtonBox::Ok)) {
            ADD_FAILURE() << "the print dialog lacks its printer box, file name or OK button";
            d->reject();
            return;
        }
        // Every entry is recorded, so the count check and the failure messages can show what was
        // offered.
        for (int i = 0; i < printers->count(); ++i)
            offered << printers->itemText(i);
        const int pdf = printers->findText(QStringLiteral("PDF"), Qt::MatchContains);
        // Without a PDF entry the dialog is rejected. The file-exists assert below then fails and
        // lists the entries.
        if (pdf < 0) {
            d->reject();
            return;
        }
        printers->setFocus();
        printers->setCurrentIndex(pdf);
        // Clears the field and types the path key by key, as a user would, before pressing OK.
        fileName->selectAll();
        QTest::keyClick(fileName, Qt::Key_Delete);
        QTest::keyClicks(fileName, file);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    w->action("print")->trigger();
    // With no printer queue, the PDF file entry is the only one the dialog offers.
    EXPECT_EQ(offered.size(), 1) << offered.join(QLatin1Char('|')).toStdString() << ": the PDF file alone";
    ASSERT_TRUE(QFile::exists(file)) << offered.join(QLatin1Char('|')).toStdString();
    int status = -1;
    // -enc UTF-8 makes the extracted text comparable with the non-ASCII characters below.
    const QByteArray text = runCommand(QStringLiteral("pdftotext"),
                                       {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")},
                                       &status);
    ASSERT_EQ(status, 0);
    const QString got = QString::fromUtf8(text);
    EXPECT_TRUE(got.contains(QStringLiteral("Heading without a printer"))) << text.toStdString();
    EXPECT_TRUE(got.contains(u"Café body €5 кот"_qs)) << text.toStdString();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(crashes.empty());
}

// The paper size and orientation chosen in the print dialog reach the PDF.
TEST_F(EditorFiles, PrintKeepsThePaperSizeAndOrientation)
{
    setHtml("<p>Paper</p>");
    ASSERT_TRUE(waitForDisplay(*w, [&] { return w->action("print")->isEnabled(); }));
    struct Row
    {
        const char *name;
        const char *file;
        QPageSize::PageSizeId size;
        QPageLayout::Orientation orientation;
        QSizeF points; // the page as pdfinfo reports it
    };
    const Row rows[] = {
        {"A5 landscape", "a5.pdf", QPageSize::A5, QPageLayout::Landscape, {595.3, 419.5}},
        {"Letter portrait", "letter.pdf", QPageSize::Letter, QPageLayout::Portrait, {612, 792}},
    };
    // Compiled once. It captures the width and height from pdfinfo's page-size line.
    static const QRegularExpression pageSize(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const QString file = path(r.file);
        // The lambda captures file and r by reference. That holds because it is replaced on each
        // pass and only called inside the trigger below, while r is still current.
        FileCommands::setEditorPrintDialog([&](QWidget *, QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            printer.setPageSize(QPageSize(r.size));
            printer.setPageOrientation(r.orientation);
            return true;
        });
        w->action("print")->trigger();
        int status = -1;
        const QByteArray info = runCommand(QStringLiteral("pdfinfo"), {file}, &status);
        ASSERT_EQ(status, 0) << info.toStdString();
        // Only the first page's size line is matched; the one-paragraph document prints on one
        // page.
        const QRegularExpressionMatch m = pageSize.match(QString::fromUtf8(info));
        ASSERT_TRUE(m.hasMatch()) << info.toStdString();
        // The engine rounds to its own units: within a point.
        EXPECT_NEAR(m.captured(1).toDouble(), r.points.width(), 1.0);
        EXPECT_NEAR(m.captured(2).toDouble(), r.points.height(), 1.0);
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(EditorFiles, PreviewPaintsTheDocument)
{
    setHtml("<p>Preview me</p>");
    ASSERT_TRUE(waitForDisplay(*w, [&] { return w->action("printPreview")->isEnabled(); }));
    int pages = 0;
    // The hook receives the preview dialog. updatePreview lays the pages out now, so pageCount
    // counts them; a failed ASSERT only returns from the lambda, and pages then stays 0.
    FileCommands::setEditorPreview([&](QPrintPreviewDialog &dialog) {
        auto *preview = dialog.findChild<QPrintPreviewWidget *>();
        ASSERT_TRUE(preview);
        preview->updatePreview();
        pages = preview->pageCount();
    });
    w->action("printPreview")->trigger();
    EXPECT_GE(pages, 1);
    EXPECT_TRUE(crashes.empty());
}

TEST_F(EditorFiles, CloseAndSaveAndClose)
{
    // Shown without a modal loop, so the result codes are set while the window stays. Save and
    // Close gives 1 and keeps the window open; Close gives 2 and hides it.
    showEditorWindow(*w);
    w->action("saveAndClose")->trigger();
    EXPECT_EQ(FileCommands::editorModalResult(*w), 1);
    EXPECT_TRUE(w->isVisible()) << "not shown modally: the window stays";
    w->action("closePost")->trigger();
    EXPECT_EQ(FileCommands::editorModalResult(*w), 2);
    EXPECT_FALSE(w->isVisible());
}

} // namespace
