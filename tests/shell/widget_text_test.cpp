// Text in the windows: characters outside the code page show as themselves in
// every box, message box, input box and window title, and what the user types
// with keys comes back as the program's text with such characters as their
// references. The editing commands that take text from a box hand the real
// characters to the page.
#include "editor_window_support.h"
#include "widget_text_support.h"

#include "foundation/ProgramSettings.h"
#include "foundation/ui/ConfigureDialog.h"
#include "platform/text/Cp1252.h"
#include "platform/widgets/MessageService.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/editor/dialogs/AdvertiserConfigDialog.h"
#include "shell/editor/EditorSpelling.h"
#include "shell/editor/dialogs/TableDialog.h"
#include "shell/editor/dialogs/SpellCheckDialog.h"
#include "shell/editor/dialogs/SpellSetupDialog.h"
#include "support/TempDir.h"
#include "support/NamedChild.h"

#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QUrl>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What the user types, and how the program carries it: every character the
// code page lacks as its reference, "é" as its own byte.
const QString kTyped = QStringLiteral("\u4e2d\u6587 \u0142 \u0416 \U0001F600 caf\u00e9");
const std::string kCarried = "&#20013;&#25991; &#322; &#1046; &#128512; caf\xe9";

TEST(WidgetText, MessageBoxesShowCharactersAndInputBoxesKeepTypedOnes)
{
    // No test service: the program's own boxes come up.
    auto seen = answerNextMessageBox(QMessageBox::No);
    EXPECT_EQ(showMessageBox(MessageKind::Confirmation, "Delete " + kCarried + "?", QMessageBox::Yes | QMessageBox::No,
                             "Caption &#20013; &#233;"),
              QMessageBox::No);
    EXPECT_EQ(seen->text, QStringLiteral("Delete ") + kTyped + QStringLiteral("?"));
    // A reference to a character the code page holds is text, shown as written.
    EXPECT_EQ(seen->caption, QStringLiteral("Caption \u4e2d &#233;"));

    struct Row
    {
        const char *name;
        std::string value; // pre-filled
        QString shown;     // what the box shows
        QString typed;     // typed over it
        std::string kept;  // what the program gets back
    };
    const Row rows[] = {
        {"characters outside the code page", "&#20013;", QStringLiteral("\u4e2d"), kTyped, kCarried},
        {"a typed reference stays text", "", QString(), QStringLiteral("&#233; &amp;"), "&#233; &amp;"},
        {"code page characters", "\x80 \xe9", QStringLiteral("\u20ac \u00e9"), QStringLiteral("\u0152 \u20ac"),
         "\x8c \x80"},
    };
    for (const Row &row : rows) {
        auto before = std::make_shared<QString>();
        typeIntoNextInputBox(row.typed, before);
        const std::optional<std::string> typed = askForText("Title &#20013;", "Prompt", row.value);
        ASSERT_TRUE(typed) << row.name;
        const std::string value = *typed;
        EXPECT_EQ(*before, row.shown) << row.name;
        EXPECT_EQ(value, row.kept) << row.name;
    }
}

TEST(WidgetText, SettingsBoxesKeepTypedTextAcrossASaveAndReopen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TestMessages messages;
    createProgramSettings(dir.filePath(QStringLiteral("Pelora.ini")).toStdString());
    whenDialogShows<ConfigureDialog>([](ConfigureDialog &d) {
        retypeText(namedChild<QLineEdit>(d, "smtpEdit"), QStringLiteral("smtp.\u4f8b\u3048.jp"));
        retypeText(namedChild<QLineEdit>(d, "fromNameEdit"), kTyped);
        retypeText(namedChild<QLineEdit>(d, "fromEmailEdit"), QStringLiteral("\u0142@\u4f8b\u3048.jp"));
        QTest::mouseClick(namedChild<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    ASSERT_TRUE(configureProgram(*programSettings(), 1));
    EXPECT_EQ(programSettings()->fromName, kCarried);
    EXPECT_EQ(programSettings()->smtpServer, "smtp.&#20363;&#12360;.jp");
    freeProgramSettings();

    // Read from the file again, the boxes show what was typed.
    createProgramSettings(dir.filePath(QStringLiteral("Pelora.ini")).toStdString());
    bool shown = false;
    whenDialogShows<ConfigureDialog>([&](ConfigureDialog &d) {
        shown = true;
        EXPECT_EQ(namedChild<QLineEdit>(d, "smtpEdit")->text(), QStringLiteral("smtp.\u4f8b\u3048.jp"));
        EXPECT_EQ(namedChild<QLineEdit>(d, "fromNameEdit")->text(), kTyped);
        EXPECT_EQ(namedChild<QLineEdit>(d, "fromEmailEdit")->text(), QStringLiteral("\u0142@\u4f8b\u3048.jp"));
        QTest::mouseClick(namedChild<QPushButton>(d, "cancelButton"), Qt::LeftButton);
    });
    EXPECT_FALSE(configureProgram(*programSettings(), 1));
    EXPECT_TRUE(shown);
    freeProgramSettings();
    EXPECT_TRUE(messages.shown.empty());
}

// The document of these tests: a paragraph of characters outside the code
// page, between ASCII words.
class EditorText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The title and tags boxes take keys only while a publisher that
        // carries titles is selected; nothing here reaches its server.
        TestPublisher pub;
        pub.displayName = "Local &#20013;";
        pub.port = 9;
        m_folder.addPublisher(pub);
        m_window = makeEditorWindow();
        showEditorWindow(*m_window);
        std::string title = "Doc &#20013;";
        std::string html = "<p>start \xe9 &#20013;&#25991; &#322; &#128512; end</p>";
        ASSERT_TRUE(m_window->editPost(title, html));
        ASSERT_TRUE(waitForDisplay(*m_window, [this] { return m_window->htmlEditor()->isReady(); }));
    }
    EditorWindow &w() { return *m_window; }
    std::string body() { return w().htmlEditor()->bodyHtml(); }
    void find(const QString &typed)
    {
        typeIntoNextInputBox(typed);
        clickCommand(w(), w().action("find"));
    }

    UserBoxes m_messages;
    EditorWindowFolder m_folder;
    std::unique_ptr<EditorWindow> m_window;
};

TEST_F(EditorText, TitleTagsAndInsertHtmlBoxesShowAndKeepCharacters)
{
    EXPECT_EQ(w().serverBox()->currentText(), QStringLiteral("Local \u4e2d"));
    EXPECT_EQ(w().titleEdit()->text(), QStringLiteral("Doc \u4e2d"));
    ASSERT_TRUE(w().tagsEdit()->isEnabled());
    retypeText(w().tagsEdit(), QStringLiteral("\u4e2d\u6587, \u0416"));
    QTest::mouseClick(w().findChild<QToolButton *>(QStringLiteral("tagButton")), Qt::LeftButton);
    // The tags go into the document as links whose text is the characters.
    const std::string html = body();
    EXPECT_NE(html.find("rel=\"tag\" target=\"_blank\">&#20013;&#25991;</a>, "), std::string::npos) << html;
    EXPECT_NE(html.find(">&#1046;</a>"), std::string::npos) << html;
    EXPECT_EQ(html.find("&amp;#"), std::string::npos) << html;

    // The Insert HTML box: typed markup goes into the page with its
    // characters.
    whenDialogShows<QDialog>([](QDialog &d) {
        ASSERT_EQ(d.objectName(), QStringLiteral("InputHTMLQuery"));
        typeText(d.findChild<QLineEdit *>(QStringLiteral("Edit")), QStringLiteral("<b>\u6771\u4eac \u0142</b>"));
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("OkButton")), Qt::LeftButton);
    });
    clickCommand(w(), w().action("insertHtml"));
    EXPECT_NE(body().find("<b>&#26481;&#20140; &#322;</b>"), std::string::npos) << body();
    EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(EditorText, FindLinkAndImageBoxesHandTheCharactersToThePage)
{
    // Find selects the typed characters in the document.
    find(QStringLiteral("\u4e2d\u6587 \u0142"));
    ASSERT_TRUE(m_messages.shown.empty()) << m_messages.shown[0].text;
    ASSERT_TRUE(waitForDisplay(w(), [this] { return w().action("addHyperlink")->isEnabled(); }));

    // The link box, pre-filled "http://", over the selection.
    auto before = std::make_shared<QString>();
    typeIntoNextInputBox(QStringLiteral("http://example.com/\u4e2d\u6587?q=\u0416"), before);
    clickCommand(w(), w().action("addHyperlink"));
    EXPECT_EQ(*before, QStringLiteral("http://"));
    std::string html = body();
    EXPECT_NE(html.find("<a href=\"http://example.com/&#20013;&#25991;?q=&#1046;\">&#20013;&#25991; &#322;</a>"),
              std::string::npos)
        << html;

    // The image box.
    typeIntoNextInputBox(QStringLiteral("http://127.0.0.1:9/\u6771\u4eac \u0142.png"));
    clickCommand(w(), w().action("addImage"));
    html = body();
    EXPECT_NE(html.find("src=\"http://127.0.0.1:9/&#26481;&#20140; &#322;.png\""), std::string::npos) << html;

    // Text that is not there: the message names it in its characters.
    find(QStringLiteral("\u0416 missing"));
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(cp1252::toUnicode(m_messages.shown[0].text), QStringLiteral("Cannot find \"\u0416 missing\"."));
    EXPECT_EQ(m_messages.queries.back(), "Find|Find what:|&#20013;&#25991; &#322;");
}

// Add Image's box offers a file chooser for pictures beside the text box: a
// chosen file goes in as its file: address, a cancelled choice leaves the
// box as it was.
TEST_F(EditorText, AddImageChoosesAPictureFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("\u0141\u00f3d\u017a pic.png"));
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture, "PNG"));
    const QString address = QUrl::fromLocalFile(picture).toString();

    find(QStringLiteral("end"));
    ASSERT_TRUE(waitForDisplay(w(), [this] { return w().action("addImage")->isEnabled(); }));
    bool shown = false;
    QStringList filters;
    QString afterCancel;
    whenDialogShows<QInputDialog>([&](QInputDialog &d) {
        shown = true;
        QLineEdit *edit = d.findChild<QLineEdit *>();
        auto *browse = namedChild<QPushButton>(d, "browseButton");
        whenDialogShows<QFileDialog>([](QFileDialog &f) { f.reject(); });
        QTest::mouseClick(browse, Qt::LeftButton);
        afterCancel = edit->text();
        whenDialogShows<QFileDialog>([&](QFileDialog &f) {
            filters = f.nameFilters();
            f.selectFile(picture);
            static_cast<QDialog &>(f).accept(); // as its Open button does
        });
        QTest::mouseClick(browse, Qt::LeftButton);
        EXPECT_EQ(edit->text(), address);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    clickCommand(w(), w().action("addImage"));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(afterCancel.isEmpty()) << afterCancel.toStdString();
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_TRUE(filters.first().contains(QStringLiteral("*.png"))) << filters.first().toStdString();
    EXPECT_EQ(m_messages.queries.back(), "Image|Picture source:|");
    const std::string html = body();
    EXPECT_NE(html.find("<img src=\"" + cp1252::fromUnicode(address) + "\">"), std::string::npos) << html;
}

TEST_F(EditorText, AdvertisingPartnerNameKeepsTypedTextAcrossASaveAndReopen)
{
    whenDialogShows<AdvertiserConfigDialog>([](AdvertiserConfigDialog &d) {
        typeText(namedChild<QLineEdit>(d, "partnerNameEdit"), kTyped);
        QTest::mouseClick(namedChild<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    clickCommand(w(), w().action("configureAdvertising"));
    EXPECT_EQ(readKelvoraClientName(), kCarried);

    bool shown = false;
    whenDialogShows<AdvertiserConfigDialog>([&](AdvertiserConfigDialog &d) {
        shown = true;
        EXPECT_EQ(namedChild<QLineEdit>(d, "partnerNameEdit")->text(), kTyped);
        QTest::mouseClick(namedChild<QPushButton>(d, "cancelButton"), Qt::LeftButton);
    });
    clickCommand(w(), w().action("configureAdvertising"));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(EditorText, TableCaptionAndBackgroundBoxesKeepTypedText)
{
    ASSERT_TRUE(w().htmlEditor()->findText("end"));
    ASSERT_TRUE(waitForDisplay(w(), [this] { return w().action("insertTable")->isEnabled(); }));
    whenDialogShows<TableDialog>([](TableDialog &d) {
        typeText(namedChild<QLineEdit>(d, "captionEdit"), QStringLiteral("\u4e2d\u6587 \u0142"));
        typeText(namedChild<QLineEdit>(d, "tableBackgroundEdit"), QStringLiteral("\u6771\u4eac \u0142.gif"));
        QTest::mouseClick(namedChild<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    clickCommand(w(), w().action("insertTable"));
    const std::string html = body();
    EXPECT_NE(html.find("<caption>&#20013;&#25991; &#322;</caption>"), std::string::npos) << html;
    EXPECT_NE(html.find("background=\"&#26481;&#20140; &#322;.gif\""), std::string::npos) << html;

    // The table's properties show the caption as it was typed.
    ASSERT_TRUE(waitForDisplay(w(), [this] { return w().action("tableProperties")->isEnabled(); }));
    QString shown;
    whenDialogShows<TableDialog>([&](TableDialog &d) {
        shown = namedChild<QLineEdit>(d, "captionEdit")->text();
        QTest::mouseClick(namedChild<QPushButton>(d, "cancelButton"), Qt::LeftButton);
    });
    clickCommand(w(), w().action("tableProperties"));
    EXPECT_EQ(shown, QStringLiteral("\u4e2d\u6587 \u0142"));
    EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(EditorText, SpellingBoxesKeepTypedText)
{
    // The Change To box of the spelling check.
    ASSERT_TRUE(w().htmlEditor()->setDocumentHtml("<p>one wrnog word</p>"));
    clickCommand(w(), w().action("spellCheck"));
    auto *check = w().findChild<SpellCheckDialog *>();
    ASSERT_TRUE(check && check->isVisible());
    retypeText(namedChild<QLineEdit>(*check, "changeToEdit"), QStringLiteral("\u4e2d\u6587\u0142"));
    QTest::mouseClick(namedChild<QPushButton>(*check, "changeButton"), Qt::LeftButton);
    EXPECT_NE(body().find("<p>one &#20013;&#25991;&#322; word</p>"), std::string::npos) << body();

    // A word typed into the Spell Setup list is stored and listed again.
    whenDialogShows<SpellSetupDialog>([](SpellSetupDialog &d) {
        typeText(namedChild<QLineEdit>(d, "wordEdit"), QStringLiteral("Z\u00f6rb\u0142\u4e2d"));
        QTest::mouseClick(namedChild<QPushButton>(d, "addWordButton"), Qt::LeftButton);
        QTest::mouseClick(namedChild<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    clickCommand(w(), w().action("spellSetup"));
    EXPECT_EQ(readCustomWords(loadSpellConfig().userDictionary), std::vector<std::string>{"Z\xf6rb&#322;&#20013;"});
    QStringList listed;
    whenDialogShows<SpellSetupDialog>([&](SpellSetupDialog &d) {
        const QListWidget *words = namedChild<QListWidget>(d, "wordsList");
        for (int i = 0; i < words->count(); ++i)
            listed << words->item(i)->text();
        QTest::mouseClick(namedChild<QPushButton>(d, "cancelButton"), Qt::LeftButton);
    });
    clickCommand(w(), w().action("spellSetup"));
    EXPECT_EQ(listed, QStringList{QStringLiteral("Z\u00f6rb\u0142\u4e2d")});
}

} // namespace
