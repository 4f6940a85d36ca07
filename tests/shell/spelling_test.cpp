// Spell Check, Thesaurus and Spell Setup: the check of HTML text against the
// real en_US dictionary, and the commands on a real editor window.
#include "editor_window_support.h"

#include "foundation/AppPaths.h"
#include "foundation/HtmlText.h"
#include "platform/ErrorHandling.h"
#include "platform/IniFile.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/EditorSpelling.h"
#include "shell/SpellCheckDialog.h"
#include "shell/SpellSetupDialog.h"
#include "shell/ThesaurusDialog.h"
#include "support/TempDir.h"
#include "support/TestMessages.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

SpellDictionary &dictionary()
{
    static SpellDictionary d(findMainDictionary("/nonexistent/"));
    return d;
}

// The words a check stops at, each ignored.
std::vector<std::string> issuesOf(const std::string &html, SpellOptions options = {})
{
    HtmlSpellCheck check(dictionary(), options, html, htmlEntityCodePoint);
    std::vector<std::string> words;
    while (auto issue = check.next()) {
        words.push_back((issue->kind == SpellIssue::Repeated ? "repeat:" : "") + issue->word);
        check.ignore();
    }
    return words;
}

using Words = std::vector<std::string>;

TEST(HtmlSpellCheck, FindsTheWordsOfTheText)
{
    struct Row
    {
        const char *name;
        std::string html;
        Words issues;
        SpellOptions options = {};
    };
    SpellOptions upcase;
    upcase.ignoreUpcase = true;
    SpellOptions numbers;
    numbers.ignoreNumbers = true;
    SpellOptions noRepeat;
    noRepeat.repeated = false;
    const Row rows[] = {
        {"plain text", "<p>This is a smal tset.</p>", {"smal", "tset"}},
        {"tags and attributes passed over", "<p class=\"wrnog\"><a href=\"http://x/speling\">good</a></p>", {}},
        {"head, script, style, comment passed over",
         "<html><head><title>Titel</title><style>p{fnot:1}</style></head><body><script>varr x</script>"
         "<!-- cmoment --><p>fine</p></body></html>",
         {}},
        {"entities read as characters", "<p>caf&eacute; and &lt;r&#233;sum&#xE9;&gt;</p>", {"caf\xE9", "r\xE9sum\xE9"}},
        {"word split by inline markup is two words", "<p>spel<b>ling</b></p>", {"spel"}},
        {"a lone < is text", "<p>a < b and wrng</p>", {"wrng"}},
        {"repeated word", "<p>the the end</p>", {"repeat:the"}},
        {"repeated across tags is not", "<p>end</p><p>end</p>", {}},
        {"repeats not reported when off", "<p>the the end</p>", {}, noRepeat},
        {"dual caps", "<p>THe end</p>", {"THe"}},
        {"addresses passed over", "<p>see www.exmaple.com or jdoe@exmaple.com or http://exmaple.com/pth</p>", {}},
        {"abbreviation with its dot", "<p>apples, pears, etc. and more</p>", {}},
        {"capitals checked by default", "<p>XYZQ</p>", {"XYZQ"}},
        {"capitals ignored on request", "<p>XYZQ</p>", {}, upcase},
        {"numbers", "<p>B2Bx 2024</p>", {"B2Bx"}},
        {"words with digits ignored on request", "<p>B2Bx 2024</p>", {}, numbers},
    };
    for (const Row &r : rows)
        EXPECT_EQ(issuesOf(r.html, r.options), r.issues) << r.name;
}

TEST(HtmlSpellCheck, DecisionsChangeTheHtml)
{
    HtmlSpellCheck check(dictionary(), {}, "<p>Teh cat saw teh <i>dgo</i> &amp; the the bird. Teh end.</p>",
                         htmlEntityCodePoint);
    auto issue = check.next();
    ASSERT_TRUE(issue);
    EXPECT_EQ(issue->word, "Teh");
    EXPECT_EQ(issue->context.substr(issue->contextPos, 3), "Teh");
    EXPECT_TRUE(std::find(issue->suggestions.begin(), issue->suggestions.end(), "The") != issue->suggestions.end());
    check.changeAll("The");
    issue = check.next();
    ASSERT_TRUE(issue);
    EXPECT_EQ(issue->word, "teh") << "Change All maps the word as written";
    check.change("the");
    issue = check.next();
    ASSERT_TRUE(issue);
    EXPECT_EQ(issue->word, "dgo");
    check.change("dog <&>");
    issue = check.next();
    ASSERT_TRUE(issue);
    EXPECT_EQ(issue->kind, SpellIssue::Repeated);
    check.change("");
    // The last "Teh" is replaced without stopping.
    EXPECT_FALSE(check.next());
    EXPECT_EQ(check.html(), "<p>The cat saw the <i>dog &lt;&amp;&gt;</i> &amp; the bird. The end.</p>");
    EXPECT_EQ(check.changes(), 5);
}

TEST(HtmlSpellCheck, IgnoreAllAndAdd)
{
    HtmlSpellCheck check(dictionary(), {}, "<p>zorp blix zorp blix</p>", htmlEntityCodePoint);
    ASSERT_EQ(check.next()->word, "zorp");
    check.ignoreAll();
    ASSERT_EQ(check.next()->word, "blix");
    check.add();
    EXPECT_FALSE(check.next());
    EXPECT_FALSE(check.changed());
}

// --- The commands on a window ---------------------------------------------

class EditorSpelling : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const std::string exe = dir.path().toStdString() + "/Pelora";
        initAppPathsFrom(exe, {exe});
        qputenv("USER", "tester");
        w = makeEditorWindow();
        ASSERT_TRUE(w);
        w->htmlEditor()->timeout = 60;
        bindSpellingCommands(*w);
        setCrashReporter([this](const std::string &message, const std::string &) { crashes.push_back(message); });
    }
    void TearDown() override { setCrashReporter(nullptr); }

    SpellCheckDialog *dialog() { return w->findChild<SpellCheckDialog *>(); }

    QTemporaryDir dir;
    TestMessages messages;
    std::unique_ptr<EditorWindow> w;
    std::vector<std::string> crashes;
};

TEST_F(EditorSpelling, SpellCheckReplacesMisspeltWordsInTheDocument)
{
    const QByteArray document = "<html><head><title>Mispeled title</title></head><body>"
                                "<h1>A shrot story</h1><p>Once upon a tiem there was a <b>prinsess</b> "
                                "who lived in a castel &amp; a Pelorabot.</p></body></html>";
    writeFileBytes(dir.path() + "/story.htm", document);
    w->htmlEditor()->loadFromFile(dir.path() + "/story.htm");
    w->action("spellCheck")->trigger();
    SpellCheckDialog *d = dialog();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());

    std::vector<std::string> seen;
    auto word = [&] { return d->check().current()->word; };
    seen.push_back(word());
    EXPECT_EQ(word(), "shrot");
    EXPECT_EQ(d->changeToEdit->text(), QStringLiteral("short")) << "the first suggestion is offered";
    d->changeButton->click();
    EXPECT_EQ(word(), "tiem");
    d->changeToEdit->setText(QStringLiteral("time"));
    d->changeButton->click();
    EXPECT_EQ(word(), "prinsess");
    d->changeToEdit->setText(QStringLiteral("princess"));
    d->changeButton->click();
    EXPECT_EQ(word(), "castel");
    d->changeToEdit->setText(QStringLiteral("castle"));
    d->changeButton->click();
    EXPECT_EQ(word(), "Pelorabot");
    d->addButton->click();

    // The check ended: the document has the changes, the end message is shown.
    EXPECT_FALSE(dialog() && dialog()->isVisible());
    const std::string body = w->htmlEditor()->bodyHtml();
    EXPECT_NE(body.find("A short story"), std::string::npos) << body;
    EXPECT_NE(body.find("Once upon a time"), std::string::npos) << body;
    EXPECT_NE(body.find("<b>princess</b>"), std::string::npos) << body;
    EXPECT_NE(body.find("castle &amp; a Pelorabot"), std::string::npos) << body;
    EXPECT_NE(w->htmlEditor()->documentHtml().find("Mispeled title"), std::string::npos) << "the head is left alone";
    EXPECT_TRUE(w->htmlEditor()->isModified());
    EXPECT_EQ(messages.texts(), std::vector<std::string>{kSpellCheckComplete});
    // Add wrote the user's dictionary, named after the configuration id.
    EXPECT_EQ(readFileBytes(dir.path() + "/tester.adu"), QByteArray("Pelorabot\r\n"));
    EXPECT_TRUE(crashes.empty());

    // The next check knows the added word: nothing to stop at.
    messages.shown.clear();
    w->action("spellCheck")->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog() && dialog()->isVisible());
    EXPECT_EQ(messages.texts(), std::vector<std::string>{kSpellCheckComplete});
}

TEST_F(EditorSpelling, CancelKeepsChangesAndShowsNoEndMessage)
{
    ASSERT_TRUE(w->htmlEditor()->setDocumentHtml("<p>wrnog one and wrnog two and thrid</p>"));
    w->action("spellCheck")->trigger();
    SpellCheckDialog *d = dialog();
    ASSERT_TRUE(d);
    d->changeToEdit->setText(QStringLiteral("wrong"));
    d->changeAllButton->click();
    EXPECT_EQ(d->check().current()->word, "thrid");
    d->cancelButton->click();
    const std::string body = w->htmlEditor()->bodyHtml();
    EXPECT_NE(body.find("wrong one and wrong two and thrid"), std::string::npos) << body;
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(EditorSpelling, ThesaurusShowsMeanings)
{
    w->action("thesaurus")->trigger();
    auto *d = w->findChild<ThesaurusDialog *>();
    ASSERT_TRUE(d);
    d->lookedUpEdit->setText(QStringLiteral("happy"));
    d->lookUpButton->click();
    ASSERT_EQ(d->meaningsList->count(), 4);
    EXPECT_EQ(d->meaningsList->item(1)->text(), QStringLiteral("(adj) felicitous"));
    EXPECT_EQ(d->replaceWithEdit->text(), QStringLiteral("blessed")) << "the first synonym, without its note";
    ASSERT_GT(d->synonymsList->count(), 0);
    EXPECT_FALSE(d->synonymsList->findItems(QStringLiteral("joyful (related term)"), Qt::MatchExactly).isEmpty());
    // A double click looks the synonym up.
    QListWidgetItem *glad = d->synonymsList->findItems(QStringLiteral("cheerful (related term)"), Qt::MatchExactly).value(0);
    ASSERT_TRUE(glad);
    emit d->synonymsList->itemDoubleClicked(glad);
    EXPECT_EQ(d->lookedUpEdit->text(), QStringLiteral("cheerful")) << "the note in brackets is no part of the word";
    EXPECT_GT(d->meaningsList->count(), 0);
    d->lookedUpEdit->setText(QStringLiteral("qwzxv"));
    d->lookUpButton->click();
    EXPECT_EQ(d->meaningsList->count(), 0);
    EXPECT_FALSE(d->statusLabel->text().isEmpty());
    d->closeButton->click();
}

TEST_F(EditorSpelling, SetupStoresOptionsAndWords)
{
    SpellSetupDialog d(loadSpellConfig(), w.get());
    EXPECT_FALSE(d.upcaseCheckBox->isChecked());
    EXPECT_TRUE(d.repeatedCheckBox->isChecked());
    EXPECT_TRUE(d.dualCapsCheckBox->isChecked());
    d.upcaseCheckBox->setChecked(true);
    d.repeatedCheckBox->setChecked(false);
    d.wordEdit->setText(QStringLiteral("Zorblat"));
    d.addWordButton->click();
    saveSpellConfig(d.result());
    writeCustomWords(d.result().userDictionary, d.customWords());

    const SpellConfig c = loadSpellConfig();
    EXPECT_TRUE(c.options.ignoreUpcase);
    EXPECT_FALSE(c.options.repeated);
    EXPECT_TRUE(c.options.ignoreInternet) << "not offered: stays at its default";
    EXPECT_EQ(IniFile(toQtPath(appPath() + "Spell.cfg")).readString("tester", "soUpcase", ""), "1");
    EXPECT_EQ(readCustomWords(appPath() + "tester.adu"), std::vector<std::string>{"Zorblat"});

    // The check uses them: the custom word is known, capitals are not checked.
    ASSERT_TRUE(w->htmlEditor()->setDocumentHtml("<p>Zorblat XYZQ the the</p>"));
    w->action("spellCheck")->trigger();
    EXPECT_FALSE(dialog() && dialog()->isVisible());
    EXPECT_EQ(messages.texts(), std::vector<std::string>{kSpellCheckComplete});
}

} // namespace

namespace {

void clickItem(QListWidget *list, int row)
{
    QListWidgetItem *item = list->item(row);
    ASSERT_TRUE(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// A session chooses a replacement that is not the dictionary's first; the
// next session offers it first. The change is made in the document in place:
// Undo takes it back.
TEST_F(EditorSpelling, ChosenReplacementsAreLearntAndComeFirstNextTime)
{
    const std::string text = "<p>a tiem to go</p>";
    ASSERT_TRUE(w->htmlEditor()->setDocumentHtml(text));
    showEditorWindow(*w);
    w->action("spellCheck")->trigger();
    SpellCheckDialog *d = dialog();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->check().current()->word, "tiem");
    const QString chosen = QStringLiteral("time");
    const auto found = d->suggestionsList->findItems(chosen, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    const int chosenRow = d->suggestionsList->row(found[0]);
    ASSERT_GT(chosenRow, 0) << "the dictionary does not offer it first";
    const QString first = d->suggestionsList->item(0)->text();
    clickItem(d->suggestionsList, chosenRow);
    EXPECT_EQ(d->changeToEdit->text(), chosen);
    QTest::mouseClick(d->changeButton, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{kSpellCheckComplete});
    EXPECT_EQ(w->htmlEditor()->bodyHtml(), "<p>a time to go</p>");
    // A plain text file: one "misspelling<TAB>replacement" line.
    EXPECT_EQ(readFileBytes(dir.path() + "/tester_sp.adl"), QByteArray("tiem\ttime\r\n"));

    QAction *undo = w->action("undo");
    ASSERT_TRUE(waitForDisplay(*w, [&] { return undo->isEnabled(); }));
    undo->trigger();
    EXPECT_EQ(w->htmlEditor()->bodyHtml(), text) << "the replacement was one step of the document's history";

    // A new session: the learnt replacement first, then the dictionary's.
    messages.shown.clear();
    w->action("spellCheck")->trigger();
    d = dialog();
    ASSERT_TRUE(d);
    ASSERT_GE(d->suggestionsList->count(), 2);
    EXPECT_EQ(d->suggestionsList->item(0)->text(), chosen);
    EXPECT_EQ(d->suggestionsList->item(1)->text(), first);
    EXPECT_EQ(d->suggestionsList->findItems(chosen, Qt::MatchExactly).size(), 1) << "listed once";
    EXPECT_EQ(d->changeToEdit->text(), chosen);
    QTest::mouseClick(d->cancelButton, Qt::LeftButton);
    EXPECT_TRUE(crashes.empty());
}

// "autocorrect.adu": its words are known, its "misspelling<TAB>replacement"
// lines are replaced by the check without asking, in the document.
TEST_F(EditorSpelling, MappedMisspellingsAreReplacedByTheCheck)
{
    writeFileBytes(dir.path() + "/autocorrect.adu", "teh\tthe\r\nPelorabot\r\n; a note\r\n");
    ASSERT_TRUE(w->htmlEditor()->setDocumentHtml("<p>teh cat met <b>teh</b> Pelorabot and a dgo</p>"));
    w->action("spellCheck")->trigger();
    SpellCheckDialog *d = dialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->check().current()->word, "dgo") << "teh replaced, Pelorabot known";
    EXPECT_EQ(w->htmlEditor()->bodyHtml(), "<p>the cat met <b>the</b> Pelorabot and a dgo</p>")
        << "already in the document while the dialog is open";
    QTest::mouseClick(d->cancelButton, Qt::LeftButton);
    EXPECT_EQ(w->htmlEditor()->bodyHtml(), "<p>the cat met <b>the</b> Pelorabot and a dgo</p>");
    EXPECT_FALSE(QFile::exists(dir.path() + "/tester_sp.adl")) << "nothing chosen, nothing learnt";

    // Each replacement is its own step.
    QAction *undo = w->action("undo");
    ASSERT_TRUE(waitForDisplay(*w, [&] { return undo->isEnabled(); }));
    undo->trigger();
    EXPECT_EQ(w->htmlEditor()->bodyHtml(), "<p>the cat met <b>teh</b> Pelorabot and a dgo</p>");
}

// The thesaurus opens on the word at the caret (or the selected one) and
// Replace puts the synonym in its place, as one step of the history.
TEST_F(EditorSpelling, ThesaurusTakesTheWordAtTheCaretAndReplacesIt)
{
    struct Row
    {
        const char *name;
        std::function<void()> placeCaret;
        std::string word;
    };
    const Row rows[] = {
        {"caret after the word", [&] { w->htmlEditor()->placeCaret(CaretPlace::DocumentEnd); }, "happy"},
        {"a selected word", [&] { ASSERT_TRUE(w->htmlEditor()->findText("glad")); }, "glad"},
    };
    showEditorWindow(*w);
    const std::string text = "<p>a glad day, very happy</p>";
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(w->htmlEditor()->setDocumentHtml(text));
        r.placeCaret();
        w->action("thesaurus")->trigger();
        auto *d = w->findChild<ThesaurusDialog *>();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->lookedUpEdit->text().toStdString(), r.word);
        ASSERT_GT(d->synonymsList->count(), 1);
        EXPECT_TRUE(d->replaceButton->isVisible());
        clickItem(d->synonymsList, 1);
        const std::string replacement = d->replaceWithEdit->text().toStdString();
        ASSERT_FALSE(replacement.empty());
        QTest::mouseClick(d->replaceButton, Qt::LeftButton);
        std::string expected = text;
        expected.replace(expected.find(r.word), r.word.size(), replacement);
        EXPECT_EQ(w->htmlEditor()->bodyHtml(), expected);
        QAction *undo = w->action("undo");
        ASSERT_TRUE(waitForDisplay(*w, [&] { return undo->isEnabled(); }));
        undo->trigger();
        EXPECT_EQ(w->htmlEditor()->bodyHtml(), text);
        QCoreApplication::processEvents();
    }
}

} // namespace
