// Spell Check, Thesaurus and Spell Setup: the check of HTML text against the
// real en_US dictionary and Debian's dictionaries of languages whose letters
// the code page lacks, and the commands on a real editor window.
#include "editor_window_support.h"

#include "foundation/AppPaths.h"
#include "foundation/HtmlText.h"
#include "platform/text/Cp1252.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/system/IniFile.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/editor/EditorSpelling.h"
#include "shell/editor/dialogs/SpellCheckDialog.h"
#include "shell/editor/dialogs/SpellSetupDialog.h"
#include "shell/editor/dialogs/ThesaurusDialog.h"
#include "support/NextDialog.h"
#include "support/TempDir.h"
#include "support/TestMessages.h"

#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QPointer>
#include <QProcess>
#include <QTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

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

// --- Words of every script -------------------------------------------------

// One misspelt word and correct ones of each language, as a document holds
// them; the program's text carries the letters outside the code page as
// references.
struct Language
{
    const char *dictionary;
    std::vector<QString> correct;
    QString misspelt;
    QString fixed;
};

const std::vector<Language> &languages()
{
    static const std::vector<Language> all = {
        {"pl_PL", {u"Łódź"_qs, u"źdźbło"_qs}, u"łódkka"_qs, u"łódka"_qs},
        {"cs_CZ", {u"Příliš"_qs, u"kůň"_qs}, u"žluťoučkký"_qs, u"žluťoučký"_qs},
        {"tr_TR", {u"İstanbul'da"_qs, u"ağaç"_qs}, u"güzell"_qs, u"güzel"_qs},
        {"el_GR", {u"Καλημέρα"_qs, u"κόσμε"_qs}, u"θάλλασσα"_qs, u"θάλασσα"_qs},
        {"ru_RU", {u"Привет"_qs, u"ёжик"_qs}, u"кошкаа"_qs, u"кошка"_qs},
    };
    return all;
}

// A paragraph of each language: its correct words, then the misspelt one.
QString multilingualBody()
{
    QString body;
    for (const Language &l : languages())
        body += QStringLiteral("<p>") + l.correct[0] + QStringLiteral(", ") + l.correct[1] + QLatin1Char(' ')
                + l.misspelt + QStringLiteral(".</p>");
    return body;
}

std::string text(const QString &s)
{
    return cp1252::fromUnicode(s);
}

DictionaryFiles systemDictionary(const char *name)
{
    const std::string base = std::string("/usr/share/hunspell/") + name;
    return {base + ".aff", base + ".dic"};
}

// With a language's dictionary the check stops at its misspelt word and at
// every word of the other languages, each whole; with en_US at every word.
TEST(HtmlSpellCheck, StopsAtWholeWordsOfEveryScript)
{
    const std::string html = text(multilingualBody());
    for (size_t chosen = 0; chosen <= languages().size(); ++chosen) {
        const bool english = chosen == languages().size();
        SCOPED_TRACE(english ? "en_US" : languages()[chosen].dictionary);
        Words expected;
        for (size_t i = 0; i < languages().size(); ++i) {
            const Language &l = languages()[i];
            if (i != chosen)
                for (const QString &w : l.correct)
                    expected.push_back(text(w));
            expected.push_back(text(l.misspelt));
        }
        SpellDictionary dict(english ? findMainDictionary("/nonexistent/")
                                     : systemDictionary(languages()[chosen].dictionary));
        HtmlSpellCheck check(dict, {}, html, htmlEntityCodePoint);
        Words got;
        while (auto issue = check.next()) {
            got.push_back(issue->word);
            EXPECT_EQ(issue->context.substr(issue->contextPos, issue->word.size()), issue->word);
            check.ignore();
        }
        EXPECT_EQ(got, expected);
    }
}

// The check's changes name the characters as the editing engine counts them
// (code points), wherever the word's letters come from: bytes of the code
// page, references, named entities, letters beyond 16 bits.
TEST(HtmlSpellCheck, ChangesLandOnTheWholeWord)
{
    SpellDictionary dict(systemDictionary("pl_PL"));
    const std::string html = text(u"<p>\U0001D400 dom "_qs) + "&#x142;&oacute;dkka" + text(u", Łódź łódkka.</p>"_qs);
    HtmlSpellCheck check(dict, {}, html, htmlEntityCodePoint);
    std::vector<SpellTextChange> changes;
    check.setChangeHandler([&](const SpellTextChange &c) { changes.push_back(c); });
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.current()->word, text(u"\U0001D400"_qs)) << "a letter is a word";
    check.ignore();
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.current()->word, text(u"łódkka"_qs)) << "written with references";
    EXPECT_EQ(check.current()->context, text(u"\U0001D400 dom łódkka, Łódź łódkka."_qs));
    check.change(text(u"łódka"_qs));
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.current()->word, text(u"łódkka"_qs));
    check.change(text(u"łódka"_qs));
    EXPECT_FALSE(check.next());
    EXPECT_EQ(check.html(), text(u"<p>\U0001D400 dom łódka, Łódź łódka.</p>"_qs));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].run, 0);
    EXPECT_EQ(changes[0].start, 6);
    EXPECT_EQ(changes[0].length, 6);
    EXPECT_EQ(changes[0].expected, text(u"łódkka"_qs));
    EXPECT_EQ(changes[1].start, 18) << "after the first change";
    EXPECT_EQ(changes[1].length, 6);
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
        // The language of the check follows the locale: English unless a
        // test says otherwise, whatever the machine's.
        setLocale("LANG", "C.UTF-8");
        w = makeEditorWindow();
        ASSERT_TRUE(w);
        w->htmlEditor()->timeout = 60;
        SpellingCommands::bindSpellingCommands(*w);
        setCrashReporter([this](const std::string &message, const std::string &) { crashes.push_back(message); });
    }
    void TearDown() override
    {
        setCrashReporter(nullptr);
        for (const auto &[name, value] : savedLocale)
            qputenv(name, value);
    }

    // Sets one locale variable and clears the others that would win over it.
    void setLocale(const char *variable, const char *locale)
    {
        for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            if (savedLocale.size() < 3)
                savedLocale.emplace_back(name, qgetenv(name));
            qputenv(name, std::string_view(name) == variable ? QByteArray(locale) : QByteArray());
        }
    }

    SpellCheckDialog *dialog() { return w->findChild<SpellCheckDialog *>(); }

    QTemporaryDir dir;
    TestMessages messages;
    std::unique_ptr<EditorWindow> w;
    std::vector<std::string> crashes;
    std::vector<std::pair<const char *, QByteArray>> savedLocale;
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
    EXPECT_EQ(namedChild<QLineEdit>(*d, "changeToEdit")->text(), QStringLiteral("short"))
        << "the first suggestion is offered";
    namedChild<QPushButton>(*d, "changeButton")->click();
    EXPECT_EQ(word(), "tiem");
    namedChild<QLineEdit>(*d, "changeToEdit")->setText(QStringLiteral("time"));
    namedChild<QPushButton>(*d, "changeButton")->click();
    EXPECT_EQ(word(), "prinsess");
    namedChild<QLineEdit>(*d, "changeToEdit")->setText(QStringLiteral("princess"));
    namedChild<QPushButton>(*d, "changeButton")->click();
    EXPECT_EQ(word(), "castel");
    namedChild<QLineEdit>(*d, "changeToEdit")->setText(QStringLiteral("castle"));
    namedChild<QPushButton>(*d, "changeButton")->click();
    EXPECT_EQ(word(), "Pelorabot");
    namedChild<QPushButton>(*d, "addButton")->click();

    // The check ended: the document has the changes, the end message is shown.
    EXPECT_FALSE(dialog() && dialog()->isVisible());
    const std::string body = w->htmlEditor()->bodyHtml();
    EXPECT_NE(body.find("A short story"), std::string::npos) << body;
    EXPECT_NE(body.find("Once upon a time"), std::string::npos) << body;
    EXPECT_NE(body.find("<b>princess</b>"), std::string::npos) << body;
    EXPECT_NE(body.find("castle &amp; a Pelorabot"), std::string::npos) << body;
    EXPECT_NE(w->htmlEditor()->documentHtml().find("Mispeled title"), std::string::npos) << "the head is left alone";
    EXPECT_TRUE(w->htmlEditor()->isModified());
    EXPECT_EQ(messages.texts(), std::vector<std::string>{SpellingCommands::kSpellCheckComplete});
    // Add wrote the user's dictionary, named after the configuration id.
    EXPECT_EQ(readFileBytes(dir.path() + "/tester.adu"), QByteArray("Pelorabot\r\n"));
    EXPECT_TRUE(crashes.empty());

    // The next check knows the added word: nothing to stop at.
    messages.shown.clear();
    w->action("spellCheck")->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog() && dialog()->isVisible());
    EXPECT_EQ(messages.texts(), std::vector<std::string>{SpellingCommands::kSpellCheckComplete});
}

TEST_F(EditorSpelling, CancelKeepsChangesAndShowsNoEndMessage)
{
    ASSERT_TRUE(w->htmlEditor()->setDocumentHtml("<p>wrnog one and wrnog two and thrid</p>"));
    w->action("spellCheck")->trigger();
    SpellCheckDialog *d = dialog();
    ASSERT_TRUE(d);
    namedChild<QLineEdit>(*d, "changeToEdit")->setText(QStringLiteral("wrong"));
    namedChild<QPushButton>(*d, "changeAllButton")->click();
    EXPECT_EQ(d->check().current()->word, "thrid");
    namedChild<QPushButton>(*d, "cancelButton")->click();
    const std::string body = w->htmlEditor()->bodyHtml();
    EXPECT_NE(body.find("wrong one and wrong two and thrid"), std::string::npos) << body;
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(EditorSpelling, ThesaurusShowsMeanings)
{
    w->action("thesaurus")->trigger();
    auto *d = w->findChild<ThesaurusDialog *>();
    ASSERT_TRUE(d);
    namedChild<QLineEdit>(*d, "lookedUpEdit")->setText(QStringLiteral("happy"));
    namedChild<QPushButton>(*d, "lookUpButton")->click();
    ASSERT_EQ(namedChild<QListWidget>(*d, "meaningsList")->count(), 4);
    EXPECT_EQ(namedChild<QListWidget>(*d, "meaningsList")->item(1)->text(), QStringLiteral("(adj) felicitous"));
    EXPECT_EQ(namedChild<QLineEdit>(*d, "replaceWithEdit")->text(), QStringLiteral("blessed"))
        << "the first synonym, without its note";
    ASSERT_GT(namedChild<QListWidget>(*d, "synonymsList")->count(), 0);
    EXPECT_FALSE(namedChild<QListWidget>(*d, "synonymsList")
                     ->findItems(QStringLiteral("joyful (related term)"), Qt::MatchExactly)
                     .isEmpty());
    // A double click looks the synonym up.
    QListWidgetItem *glad = namedChild<QListWidget>(*d, "synonymsList")
                                ->findItems(QStringLiteral("cheerful (related term)"), Qt::MatchExactly)
                                .value(0);
    ASSERT_TRUE(glad);
    emit namedChild<QListWidget>(*d, "synonymsList")->itemDoubleClicked(glad);
    EXPECT_EQ(namedChild<QLineEdit>(*d, "lookedUpEdit")->text(), QStringLiteral("cheerful"))
        << "the note in brackets is no part of the word";
    EXPECT_GT(namedChild<QListWidget>(*d, "meaningsList")->count(), 0);
    namedChild<QLineEdit>(*d, "lookedUpEdit")->setText(QStringLiteral("qwzxv"));
    namedChild<QPushButton>(*d, "lookUpButton")->click();
    EXPECT_EQ(namedChild<QListWidget>(*d, "meaningsList")->count(), 0);
    EXPECT_FALSE(namedChild<QLabel>(*d, "statusLabel")->text().isEmpty());
    namedChild<QPushButton>(*d, "closeButton")->click();
}

TEST_F(EditorSpelling, SetupStoresOptionsAndWords)
{
    SpellSetupDialog d(loadSpellConfig(), w.get());
    EXPECT_FALSE(namedChild<QCheckBox>(d, "upcaseCheckBox")->isChecked());
    EXPECT_TRUE(namedChild<QCheckBox>(d, "repeatedCheckBox")->isChecked());
    EXPECT_TRUE(namedChild<QCheckBox>(d, "dualCapsCheckBox")->isChecked());
    namedChild<QCheckBox>(d, "upcaseCheckBox")->setChecked(true);
    namedChild<QCheckBox>(d, "repeatedCheckBox")->setChecked(false);
    namedChild<QLineEdit>(d, "wordEdit")->setText(QStringLiteral("Zorblat"));
    namedChild<QPushButton>(d, "addWordButton")->click();
    namedChild<QLineEdit>(d, "wordEdit")->setText(u"Ζορβλατ"_qs);
    namedChild<QPushButton>(d, "addWordButton")->click();
    saveSpellConfig(d.result());
    writeCustomWords(d.result().userDictionary, d.customWords());
    // A word of letters the code page lacks reads back as it was typed.
    SpellSetupDialog again(loadSpellConfig(), w.get());
    ASSERT_EQ(namedChild<QListWidget>(again, "wordsList")->count(), 2);
    EXPECT_EQ(namedChild<QListWidget>(again, "wordsList")->item(1)->text(), u"Ζορβλατ"_qs);

    const SpellConfig c = loadSpellConfig();
    EXPECT_TRUE(c.options.ignoreUpcase);
    EXPECT_FALSE(c.options.repeated);
    EXPECT_TRUE(c.options.ignoreInternet) << "not offered: stays at its default";
    EXPECT_EQ(IniFile(toQtPath(appPath() + "Spell.cfg")).readString("tester", "soUpcase", ""), "1");
    EXPECT_EQ(readCustomWords(appPath() + "tester.adu"), (std::vector<std::string>{"Zorblat", text(u"Ζορβλατ"_qs)}));

    // The check uses them: the custom word is known, capitals are not checked.
    ASSERT_TRUE(w->htmlEditor()->setDocumentHtml(text(u"<p>Zorblat XYZQ Ζορβλατ the the</p>"_qs)));
    w->action("spellCheck")->trigger();
    EXPECT_FALSE(dialog() && dialog()->isVisible());
    EXPECT_EQ(messages.texts(), std::vector<std::string>{SpellingCommands::kSpellCheckComplete});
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
    const auto found = namedChild<QListWidget>(*d, "suggestionsList")->findItems(chosen, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    const int chosenRow = namedChild<QListWidget>(*d, "suggestionsList")->row(found[0]);
    ASSERT_GT(chosenRow, 0) << "the dictionary does not offer it first";
    const QString first = namedChild<QListWidget>(*d, "suggestionsList")->item(0)->text();
    clickItem(namedChild<QListWidget>(*d, "suggestionsList"), chosenRow);
    EXPECT_EQ(namedChild<QLineEdit>(*d, "changeToEdit")->text(), chosen);
    QTest::mouseClick(namedChild<QPushButton>(*d, "changeButton"), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{SpellingCommands::kSpellCheckComplete});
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
    ASSERT_GE(namedChild<QListWidget>(*d, "suggestionsList")->count(), 2);
    EXPECT_EQ(namedChild<QListWidget>(*d, "suggestionsList")->item(0)->text(), chosen);
    EXPECT_EQ(namedChild<QListWidget>(*d, "suggestionsList")->item(1)->text(), first);
    EXPECT_EQ(namedChild<QListWidget>(*d, "suggestionsList")->findItems(chosen, Qt::MatchExactly).size(), 1)
        << "listed once";
    EXPECT_EQ(namedChild<QLineEdit>(*d, "changeToEdit")->text(), chosen);
    QTest::mouseClick(namedChild<QPushButton>(*d, "cancelButton"), Qt::LeftButton);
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
    QTest::mouseClick(namedChild<QPushButton>(*d, "cancelButton"), Qt::LeftButton);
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
        EXPECT_EQ(namedChild<QLineEdit>(*d, "lookedUpEdit")->text().toStdString(), r.word);
        ASSERT_GT(namedChild<QListWidget>(*d, "synonymsList")->count(), 1);
        EXPECT_TRUE(namedChild<QPushButton>(*d, "replaceButton")->isVisible());
        clickItem(namedChild<QListWidget>(*d, "synonymsList"), 1);
        const std::string replacement = namedChild<QLineEdit>(*d, "replaceWithEdit")->text().toStdString();
        ASSERT_FALSE(replacement.empty());
        QTest::mouseClick(namedChild<QPushButton>(*d, "replaceButton"), Qt::LeftButton);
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

// Types the text key by key, letters beyond ASCII included.
void typeText(QWidget *widget, const QString &text)
{
    for (const uint cp : text.toUcs4())
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown,
                            QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1), Qt::NoModifier);
}

// Debian's dictionary of a language in the program folder, as the main
// dictionary ("American.aff" and "American.dic").
void useMainDictionary(const QTemporaryDir &dir, const char *name)
{
    for (const char *ext : {".aff", ".dic"}) {
        const QString target = dir.path() + QStringLiteral("/American") + QLatin1String(ext);
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/hunspell/") + QLatin1String(name) + QLatin1String(ext), target))
            << name << ": install the dictionary (scripts/install-deps)";
    }
}

// A user checks a document with Polish, Czech, Turkish, Greek and Russian
// words, once with each language's dictionary: the misspelt word of that
// language is stopped at whole and changed to the word typed in Change To; the
// first word of another language is added to the user's own dictionary, which
// keeps it as it was written and knows it in the next check.
TEST_F(EditorSpelling, EveryScriptIsCheckedInWholeWordsAndAddAndChangeToRoundTrip)
{
    showEditorWindow(*w);
    const std::string userFile = appPath() + "tester.adu";
    std::vector<std::string> added;
    Replacements learnt;
    for (size_t chosen = 0; chosen < languages().size(); ++chosen) {
        const Language &lang = languages()[chosen];
        SCOPED_TRACE(lang.dictionary);
        useMainDictionary(dir, lang.dictionary);
        ASSERT_TRUE(w->htmlEditor()->setDocumentHtml(text(multilingualBody())));
        // The words of the other languages before and after this one's, in
        // document order; words added in earlier checks are known.
        std::vector<std::string> before, after;
        for (size_t i = 0; i < languages().size(); ++i) {
            if (i == chosen)
                continue;
            std::vector<QString> words = languages()[i].correct;
            words.push_back(languages()[i].misspelt);
            for (const QString &word : words)
                if (std::find(added.begin(), added.end(), text(word)) == added.end())
                    (i < chosen ? before : after).push_back(text(word));
        }
        messages.shown.clear();
        w->action("spellCheck")->trigger();
        // The dialog goes once the check ends.
        QPointer<SpellCheckDialog> d = dialog();
        ASSERT_TRUE(d);
        auto word = [&] { return d && d->check().current() ? d->check().current()->word : std::string(); };
        // Every stop in turn: the first word of another language is added,
        // the others are ignored, and the misspelt one is changed.
        std::vector<std::string> stops = before;
        stops.push_back(text(lang.misspelt));
        stops.insert(stops.end(), after.begin(), after.end());
        bool adding = true;
        for (const std::string &stop : stops) {
            ASSERT_EQ(word(), stop);
            if (stop == text(lang.misspelt)) {
                EXPECT_TRUE(namedChild<QTextEdit>(*d, "contextEdit")->toPlainText().contains(lang.misspelt))
                    << namedChild<QTextEdit>(*d, "contextEdit")->toPlainText().toStdString();
                namedChild<QLineEdit>(*d, "changeToEdit")->clear();
                typeText(namedChild<QLineEdit>(*d, "changeToEdit"), lang.fixed);
                QTest::mouseClick(namedChild<QPushButton>(*d, "changeButton"), Qt::LeftButton);
                learnt.emplace_back(text(lang.misspelt), text(lang.fixed));
            } else if (adding) {
                added.push_back(stop);
                QTest::mouseClick(namedChild<QPushButton>(*d, "addButton"), Qt::LeftButton);
                adding = false;
            } else {
                QTest::mouseClick(namedChild<QPushButton>(*d, "ignoreButton"), Qt::LeftButton);
            }
        }
        EXPECT_EQ(word(), "");
        EXPECT_EQ(messages.texts(), std::vector<std::string>{SpellingCommands::kSpellCheckComplete});

        QString body = multilingualBody();
        body.replace(lang.misspelt, lang.fixed);
        EXPECT_EQ(w->htmlEditor()->bodyHtml(), text(body));
        // The user's files hold the whole words, in the program's text.
        std::string lines;
        for (const std::string &a : added)
            lines += a + "\r\n";
        EXPECT_EQ(readFileBytes(dir.path() + "/tester.adu").toStdString(), lines);
        EXPECT_EQ(readCustomWords(userFile), added);
        EXPECT_EQ(readReplacements(appPath() + "tester_sp.adl"), learnt);
    }
    EXPECT_TRUE(readFileBytes(dir.path() + "/tester.adu").startsWith("P&#345;\xEDli\x9A\r\n"));
    EXPECT_TRUE(crashes.empty());

    // The change chosen before comes first for the same misspelling.
    useMainDictionary(dir, "ru_RU");
    ASSERT_TRUE(w->htmlEditor()->setDocumentHtml(text(u"<p>Привет, кошкаа</p>"_qs)));
    w->action("spellCheck")->trigger();
    SpellCheckDialog *d = dialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->check().current()->word, text(u"кошкаа"_qs));
    EXPECT_EQ(namedChild<QLineEdit>(*d, "changeToEdit")->text(), u"кошка"_qs);
    QTest::mouseClick(namedChild<QPushButton>(*d, "cancelButton"), Qt::LeftButton);
}

// Word lists saved as UTF-8 with a byte-order mark (as text editors save
// them) are read as well.
TEST_F(EditorSpelling, WordListsInUtf8WithAMarkAreRead)
{
    useMainDictionary(dir, "el_GR");
    writeFileBytes(dir.path() + "/autocorrect.adu", "\xEF\xBB\xBF" + QStringLiteral("θάλλασσα\tθάλασσα\r\n").toUtf8());
    writeFileBytes(dir.path() + "/tester.adu", "\xEF\xBB\xBF" + QStringLiteral("Łódź\r\n").toUtf8());
    EXPECT_EQ(readCustomWords(appPath() + "tester.adu"), std::vector<std::string>{text(u"Łódź"_qs)});
    ASSERT_TRUE(w->htmlEditor()->setDocumentHtml(text(u"<p>Łódź θάλλασσα</p>"_qs)));
    w->action("spellCheck")->trigger();
    EXPECT_FALSE(dialog() && dialog()->isVisible()) << "nothing to stop at";
    EXPECT_EQ(messages.texts(), std::vector<std::string>{SpellingCommands::kSpellCheckComplete});
    EXPECT_EQ(w->htmlEditor()->bodyHtml(), text(u"<p>Łódź θάλασσα</p>"_qs));
}

// Without USER and LOGNAME (a session started by a service) the spelling
// files are named after the account the program runs as.
TEST_F(EditorSpelling, WithoutLoginVariablesTheFilesAreNamedAfterTheAccount)
{
    QProcess id;
    id.start(QStringLiteral("id"), {QStringLiteral("-un")});
    ASSERT_TRUE(id.waitForFinished(10000));
    const std::string account = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed().toStdString();
    ASSERT_FALSE(account.empty());
    qunsetenv("USER");
    qunsetenv("LOGNAME");
    const SpellConfig config = loadSpellConfig();
    EXPECT_EQ(config.configId, account);
    EXPECT_EQ(config.userDictionary, appPath() + account + ".adu");
    EXPECT_EQ(config.learningDictionary, appPath() + account + "_sp.adl");

    ASSERT_TRUE(w->htmlEditor()->setDocumentHtml("<p>Zorblatt</p>"));
    w->action("spellCheck")->trigger();
    ASSERT_TRUE(dialog());
    QTest::mouseClick(namedChild<QPushButton>(*dialog(), "addButton"), Qt::LeftButton);
    EXPECT_EQ(readFileBytes(dir.path() + "/" + QString::fromStdString(account) + ".adu"), QByteArray("Zorblatt\r\n"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/User.adu"));
}

// The thesaurus takes the whole word at the caret in any script, also beside
// Latin text, and looks it up in a thesaurus of the word's language.
TEST_F(EditorSpelling, ThesaurusTakesWholeWordsOfEveryScript)
{
    struct Row
    {
        const char *name;
        const char *thesaurus; // Debian's, copied beside the program as "Roget"; null: en_US
        QString html;
        CaretPlace caret;
        QString word;
        QString synonym; // one of the first meaning, which Replace puts in; empty: not listed
    };
    const Row rows[] = {
        {"Cyrillic after Latin and a comma (UTF-8 with a mark)", "th_ru_RU_v2", u"<p>happy,счастливый</p>"_qs,
         CaretPlace::DocumentEnd, u"счастливый"_qs, u"безоблачный"_qs},
        {"Polish (ISO-8859-2) before Latin", "th_pl_PL_v2", u"<p>żółty,yellow</p>"_qs, CaretPlace::DocumentStart,
         u"żółty"_qs, u"brukowy"_qs},
        {"Polish at the end", "th_pl_PL_v2", u"<p>Był szczęśliwy</p>"_qs, CaretPlace::DocumentEnd, u"szczęśliwy"_qs,
         u"pomyślny"_qs},
        {"Latin after Cyrillic", nullptr, u"<p>счастливый,happy</p>"_qs, CaretPlace::DocumentEnd, u"happy"_qs,
         u"blissful (similar term)"_qs},
        {"combining accents stay in the word", nullptr, u"<p>cafe\u0301</p>"_qs, CaretPlace::DocumentEnd,
         u"cafe\u0301"_qs, QString()},
    };
    showEditorWindow(*w);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        for (const char *ext : {".idx", ".dat"}) {
            const QString target = dir.path() + QStringLiteral("/Roget") + QLatin1String(ext);
            QFile::remove(target);
            if (r.thesaurus) {
                ASSERT_TRUE(
                    QFile::copy(QStringLiteral("/usr/share/mythes/") + QLatin1String(r.thesaurus) + QLatin1String(ext),
                                target))
                    << "install the thesaurus (scripts/install-deps)";
            }
        }
        ASSERT_TRUE(w->htmlEditor()->setDocumentHtml(text(r.html)));
        w->htmlEditor()->placeCaret(r.caret);
        w->action("thesaurus")->trigger();
        auto *d = w->findChild<ThesaurusDialog *>();
        ASSERT_TRUE(d);
        EXPECT_EQ(namedChild<QLineEdit>(*d, "lookedUpEdit")->text(), r.word);
        if (r.synonym.isEmpty()) {
            EXPECT_EQ(namedChild<QListWidget>(*d, "meaningsList")->count(), 0);
            namedChild<QPushButton>(*d, "closeButton")->click();
        } else {
            const auto found = namedChild<QListWidget>(*d, "synonymsList")->findItems(r.synonym, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            clickItem(namedChild<QListWidget>(*d, "synonymsList"),
                      namedChild<QListWidget>(*d, "synonymsList")->row(found[0]));
            QTest::mouseClick(namedChild<QPushButton>(*d, "replaceButton"), Qt::LeftButton);
            QString replaced = r.html;
            replaced.replace(r.word, r.synonym.section(QStringLiteral(" ("), 0, 0));
            EXPECT_EQ(w->htmlEditor()->bodyHtml(), text(replaced));
        }
        QCoreApplication::processEvents();
        delete w->findChild<ThesaurusDialog *>();
    }
}

// Picks the dictionary in Spell Setup's box with the mouse, as the user does.
void pickDictionary(QDialog &setup, const char *name)
{
    auto *box = namedChild<QComboBox>(setup, "dictionaryBox");
    const int index = box->findData(QString::fromLatin1(name));
    ASSERT_GE(index, 0) << name << " is not offered";
    box->showPopup();
    QAbstractItemView *view = box->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 5000));
    const QRect item = view->visualRect(view->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, 5000));
    EXPECT_EQ(box->currentData().toString(), QString::fromLatin1(name));
}

// Spell Setup run from its command; `choose` acts in the dialog before OK.
void runSetup(EditorWindow &window, std::function<void(QDialog &)> choose)
{
    onNextDialog([choose](QDialog *d) {
        if (d->objectName() != QStringLiteral("SpellSetupDialog")) {
            ADD_FAILURE() << "another dialog opened: " << d->objectName().toStdString();
            d->reject();
            return;
        }
        choose(*d);
        QTest::mouseClick(namedChild<QPushButton>(*d, "okButton"), Qt::LeftButton);
    });
    window.action("spellSetup")->trigger();
}

// The suggestions the check offers for the word it stopped at.
QStringList suggestionsShown(SpellCheckDialog &d)
{
    QStringList words;
    auto *list = namedChild<QListWidget>(d, "suggestionsList");
    for (int i = 0; i < list->count(); ++i)
        words << list->item(i)->text();
    return words;
}

// With the locale of a language whose dictionary is installed, the check
// stops only at the misspelt word of that language and suggests words of it;
// the thesaurus is the language's where the system has one (Polish), else
// the English one (Czech). Polish comes in an 8-bit dictionary and thesaurus
// (ISO-8859-2), Czech in UTF-8.
TEST_F(EditorSpelling, TheLocaleChoosesTheLanguage)
{
    struct Row
    {
        const char *name;
        const char *variable;
        const char *locale;
        const char *dictionary;
        QString html;
        QString misspelt;
        QString fix;
        QString lookedUp;
        QString synonym;
    };
    const Row rows[] = {
        {"Polish from LANG", "LANG", "pl_PL.UTF-8", "pl_PL", u"<p>Piszę list. Łódź, źdźbło i łódkka.</p>"_qs,
         u"łódkka"_qs, u"łódka"_qs, u"szczęśliwy"_qs, u"pomyślny"_qs},
        {"Czech from LC_ALL", "LC_ALL", "cs_CZ.UTF-8", "cs_CZ",
         u"<p>Příliš žluťoučký kůň úpěl ďábelské ódy, žluťoučkký.</p>"_qs, u"žluťoučkký"_qs, u"žluťoučký"_qs,
         u"happy"_qs, u"joyful (related term)"_qs},
    };
    showEditorWindow(*w);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        messages.shown.clear();
        setLocale(r.variable, r.locale);
        {
            SpellSetupDialog setup(loadSpellConfig(), w.get());
            EXPECT_EQ(namedChild<QComboBox>(setup, "dictionaryBox")->currentData().toString(),
                      QString::fromLatin1(r.dictionary));
        }

        ASSERT_TRUE(w->htmlEditor()->setDocumentHtml(text(r.html)));
        w->action("spellCheck")->trigger();
        SpellCheckDialog *d = dialog();
        ASSERT_TRUE(d) << "nothing flagged";
        EXPECT_EQ(d->check().current()->word, text(r.misspelt));
        const QStringList offered = suggestionsShown(*d);
        const int fix = int(offered.indexOf(r.fix));
        ASSERT_GE(fix, 0) << offered.join(QLatin1Char('|')).toStdString();
        clickItem(namedChild<QListWidget>(*d, "suggestionsList"), fix);
        QTest::mouseClick(namedChild<QPushButton>(*d, "changeButton"), Qt::LeftButton);
        EXPECT_FALSE(dialog() && dialog()->isVisible()) << "a correct word was flagged";
        EXPECT_EQ(messages.texts(), std::vector<std::string>{SpellingCommands::kSpellCheckComplete});
        QString fixed = r.html;
        fixed.replace(r.misspelt, r.fix);
        EXPECT_EQ(w->htmlEditor()->bodyHtml(), text(fixed));
        QCoreApplication::processEvents();

        w->action("thesaurus")->trigger();
        auto *th = w->findChild<ThesaurusDialog *>();
        ASSERT_TRUE(th);
        namedChild<QLineEdit>(*th, "lookedUpEdit")->setText(r.lookedUp);
        QTest::mouseClick(namedChild<QPushButton>(*th, "lookUpButton"), Qt::LeftButton);
        EXPECT_EQ(namedChild<QListWidget>(*th, "synonymsList")->findItems(r.synonym, Qt::MatchExactly).size(), 1);
        namedChild<QPushButton>(*th, "closeButton")->click();
        QCoreApplication::processEvents();
        delete w->findChild<ThesaurusDialog *>();
    }
    EXPECT_FALSE(QFile::exists(dir.path() + "/Spell.cfg")) << "nothing chosen, nothing written";
    EXPECT_TRUE(crashes.empty());
}

// The dictionary chosen in Spell Setup is kept in the spell configuration
// file and wins over the locale after a restart; OK without a choice keeps
// following the locale; a chosen dictionary since removed gives way to the
// locale's.
TEST_F(EditorSpelling, SetupChoiceIsKeptAcrossARestart)
{
    showEditorWindow(*w);
    setLocale("LANG", "pl_PL.UTF-8");
    const QString cfg = dir.path() + "/Spell.cfg";
    runSetup(*w, [](QDialog &) {});
    EXPECT_EQ(IniFile(cfg).readString("tester", "MainDictionary", "none"), "none")
        << "no choice made: the locale keeps deciding";

    runSetup(*w, [](QDialog &d) { pickDictionary(d, "cs_CZ"); });
    EXPECT_EQ(IniFile(cfg).readString("tester", "MainDictionary", ""), "cs_CZ");

    // A new editor window, as after a restart, with the Polish locale still.
    w.reset();
    w = makeEditorWindow();
    ASSERT_TRUE(w);
    w->htmlEditor()->timeout = 60;
    SpellingCommands::bindSpellingCommands(*w);
    showEditorWindow(*w);
    {
        SpellSetupDialog setup(loadSpellConfig(), w.get());
        EXPECT_EQ(namedChild<QComboBox>(setup, "dictionaryBox")->currentData().toString(), QStringLiteral("cs_CZ"));
    }
    ASSERT_TRUE(w->htmlEditor()->setDocumentHtml(text(u"<p>Příliš žluťoučký kůň, łódkka.</p>"_qs)));
    w->action("spellCheck")->trigger();
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->check().current()->word, text(u"łódkka"_qs)) << "the Czech words are known";
    namedChild<QPushButton>(*dialog(), "cancelButton")->click();
    QCoreApplication::processEvents();

    // Back to the locale's dictionary by choosing it: kept as chosen.
    runSetup(*w, [](QDialog &d) { pickDictionary(d, "pl_PL"); });
    EXPECT_EQ(IniFile(cfg).readString("tester", "MainDictionary", ""), "pl_PL");

    // A dictionary no longer installed: the locale's is used and shown.
    IniFile(cfg).writeString("tester", "MainDictionary", "xx_XX");
    setLocale("LC_MESSAGES", "cs_CZ.UTF-8");
    SpellSetupDialog setup(loadSpellConfig(), w.get());
    EXPECT_EQ(namedChild<QComboBox>(setup, "dictionaryBox")->currentData().toString(), QStringLiteral("cs_CZ"));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(crashes.empty());
}

} // namespace
