// The editor's insertions: the exact markup of tags, ads and the product
// banner, the advertising dialog and its "Advertisers.ini", and Insert HTML,
// on a real editor window whose component runs off-screen.
#include "editor_window_support.h"

#include "foundation/AppPaths.h"
#include "foundation/UrlHelpers.h"
#include "foundation/dialogs_driver.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/editor/dialogs/AdvertiserConfigDialog.h"
#include "shell/editor/EditorInsertions.h"
#include "support/TempDir.h"
#include "support/TestMessages.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A tag's link: `address` is the tag as it stands in the address, `text` as
// it stands in the link text (both the tag itself when left out).
std::string tagLink(const std::string &t, const std::string &address = {}, const std::string &text = {})
{
    // Empty `address` or `text` fall back to `t`, so tagLink("blog") puts "blog" in both places.
    // Rows that need two different forms pass an empty `t` and give both explicitly, e.g.
    // tagLink("", "a%22b", "a&quot;b").
    return "<a href=\"http://technorati.example/tag/" + (address.empty() ? t : address)
           + "\" rel=\"tag\" target=\"_blank\">" + (text.empty() ? t : text) + "</a>";
}

// Every tag block is these two markers with the links between them, joined by ", ". The expected
// values are always built as kTagsOpen + links + kTagsClose, so a block with no links is just the
// two markers back to back.
const std::string kTagsOpen = "<!-- Technorati Tags -->Technorati Tags : ";
const std::string kTagsClose = "<!-- End Technorati Tags -->";

// ---------------------------------------------------------------------------
// The markup on its own.

TEST(InsertionMarkup, SplitTags)
{
    struct Row
    {
        const char *name;
        std::string text;
        std::vector<std::string> tags;
    };
    // Pieces are cut only at the space character. A tab stays inside its piece, runs of spaces and
    // leading or trailing spaces give empty pieces that are dropped, and repeated tags are not
    // merged.
    const Row rows[] = {
        {"single blanks", "blog news", {"blog", "news"}},
        {"two blanks leave an empty piece, dropped", "a  b", {"a", "b"}},
        {"trimmed", "  a b  ", {"a", "b"}},
        {"tab does not cut", "a\tb c", {"a\tb", "c"}},
        {"duplicates kept", "x x", {"x", "x"}},
        {"only blanks", "   ", {}},
        {"empty", "", {}},
    };
    for (const Row &r : rows) {
        // Seeding the list with an entry no row expects checks that splitTags replaces the list's
        // content rather than appending to it; otherwise the empty rows would still hold "stale".
        std::vector<std::string> list{"stale"};
        InsertionCommands::splitTags(r.text, list);
        EXPECT_EQ(list, r.tags) << r.name;
    }
}

TEST(InsertionMarkup, TagBlock)
{
    struct Row
    {
        const char *name;
        std::string tags;
        std::string links;
    };
    // Tags are split at commas and at blanks, as "My Trip" giving two links shows. Each piece goes
    // URL-encoded into the address and entity-escaped into the text, so "c++" becomes c%2B%2B in
    // the address but stays c++ in the text. Because blanks split, the "<img ...>" row yields
    // three tags, each with its brackets and quotes escaped inside its own link. A numeric
    // character reference is written as its character, UTF-8 percent-encoded, in the address but
    // is left as the reference in the text.
    const Row rows[] = {
        {"comma list", "blog, news", tagLink("blog") + ", " + tagLink("news")},
        {"title words", "My Trip", tagLink("My") + ", " + tagLink("Trip")},
        {"two blanks", "a  b", tagLink("a") + ", " + tagLink("b")},
        {"only commas", ",,,", ""},
        {"URL-encoded in the address, entities in the text", "c++ <b>&",
         tagLink("c++", "c%2B%2B") + ", " + tagLink("", "%3Cb%3E%26", "&lt;b&gt;&amp;")},
        {"quotes and brackets stay inside the link", "a\"b <img src=x onerror=alert(1)>",
         tagLink("", "a%22b", "a&quot;b") + ", " + tagLink("", "%3Cimg", "&lt;img") + ", "
             + tagLink("", "src%3Dx", "src=x") + ", "
             + tagLink("", "onerror%3Dalert%281%29%3E", "onerror=alert(1)&gt;")},
        {"UTF-8 in the address; a carried character stays its reference in the text", "caf\xE9 &#1046;",
         tagLink("", "caf%C3%A9", "caf\xE9") + ", " + tagLink("", "%D0%96", "&#1046;")},
    };
    // The whole block must match exactly, markers included.
    for (const Row &r : rows)
        EXPECT_EQ(InsertionCommands::technoratiTagsHtml(r.tags), kTagsOpen + r.links + kTagsClose) << r.name;
}

TEST(InsertionMarkup, KeywordsAndAd)
{
    struct Row
    {
        const char *name;
        std::string keywords;
        std::string encoded;
    };
    // Commas and plus signs turn into blanks, the result is trimmed, and each run of blanks is
    // written as one %20: "red, blue" gives red%20blue. Other bytes are escaped one by one as they
    // stand, so the single code-page byte in "caf\xE9/x" becomes one escape, unlike the two-byte
    // UTF-8 form the tag addresses use.
    const Row rows[] = {
        {"comma list", "red, blue", "red%20blue"},
        {"plus signs are blanks", "a+b", "a%20b"},
        {"trimmed", "  red  ", "red"},
        {"other bytes form-encoded", "caf\xE9/x", "caf%E9%2Fx"},
        {"empty", "", ""},
    };
    for (const Row &r : rows)
        EXPECT_EQ(InsertionCommands::kelvoraKeywords(r.keywords), r.encoded) << r.name;

    // Client and GUID go into both addresses as given, already encoded by the caller ("Acme+Co"),
    // and the size is fixed at 300 by 75. The ampersands are raw here; once the ad is in the
    // document the engine serialises them as &amp;, as the window test below expects.
    EXPECT_EQ(InsertionCommands::kelvoraAdHtml("Acme+Co", "G", "red%20blue"),
              "<a href=\"http://ads.kelvora.example/ads/ads.dll/click?client=Acme+Co&GUID=G\" target=\"_blank\">"
              "<img src=\"http://ads.kelvora.example/ads/ads.dll/view?client=Acme+Co&GUID=G&WIDTH=300&HEIGHT=75"
              "&keywords=red%20blue\" border=\"0\" style=\"border:none;margin:4px;\" alt=\"Kelvora banner advertising\""
              " width=\"300\" height=\"75\" ismap=\"ismap\"></a>");
    // Searching for the empty keywords value right before the next attribute shows the key is
    // written even when there are no keywords.
    EXPECT_NE(InsertionCommands::kelvoraAdHtml("c", "g", "").find("&keywords=\" border"), std::string::npos)
        << "the key is there even without keywords";

    const std::string designer = "http://ads.kelvora.example/ads/ads.dll/BannerDesigner?client=Acme+Co";
    // With no title and no keywords, the designer address carries only the client.
    EXPECT_EQ(InsertionCommands::kelvoraDesignerUrl("Acme+Co", "", ""), designer);
    // Here title and keywords are form-encoded, with blanks as + and the comma as %2C. This
    // differs from kelvoraKeywords, which drops commas and writes blanks as %20. The long title is
    // kept whole.
    EXPECT_EQ(InsertionCommands::kelvoraDesignerUrl("Acme+Co", "A long title, longer than thirty characters",
                                                    "red, blue"),
              designer + "&guid=A+long+title%2C+longer+than+thirty+characters&keywords=red%2C+blue");

    // The banner is a fixed string; its upper-case BORDER=0 comes back from the engine as
    // border="0" once inserted.
    EXPECT_EQ(InsertionCommands::pBannerHtml(),
              "<a href=\"http://www.pelora.example\"><img BORDER=0 alt=\"Download Pelora\" "
              "src=\"http://www.pelora.example/banners/Embedded.gif\"></a>");
}

// ---------------------------------------------------------------------------
// The commands on a real window.

class Insertions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The ads and the banner show pictures of outside hosts: the engine
        // asks a dead proxy on loopback for them, so no name is ever looked
        // up or fetched.
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));
        m_window = makeEditorWindow();
        ASSERT_TRUE(m_window);
        m_window->htmlEditor()->timeout = 60;
        // A fixed clock makes the time stamp that the advertising command adds to the title
        // predictable, so the GUID in the inserted ad can be spelled out exactly.
        m_window->setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); });
        // Binds the insertion commands to the window's actions; the tests reach them only by
        // action name.
        InsertionCommands::bindInsertionCommands(*m_window);
        // Replaces the shell opener so addresses are recorded in `opened` instead of being opened;
        // returning true reports the opening as done.
        InsertionCommands::setShellOpener([this](const std::string &address) {
            opened.push_back(address);
            return true;
        });
        // Every test starts from this paragraph. The expected bodies all assume it, and the
        // findText("hello") calls select its word.
        load("<p>hello</p>");
    }
    // The opener captures `this`, so it is cleared before the fixture goes away; a later call
    // would otherwise reach a destroyed fixture.
    void TearDown() override { InsertionCommands::setShellOpener(nullptr); }

    void load(const std::string &html) { ASSERT_TRUE(m_window->htmlEditor()->setDocumentHtml(html)); }
    std::string body() { return m_window->htmlEditor()->bodyHtml(); }
    void trigger(const char *action) { m_window->action(action)->trigger(); }
    // The settings file name converted to the form Qt's file functions take.
    QString iniPath() const { return toQtPath(advertisersIniFileName()); }

    // Runs the Advertising command; `drive` fills the dialog, which then
    // closes with OK (or Cancel).
    void advertise(std::function<void(AdvertiserConfigDialog &)> drive, bool ok = true)
    {
        // The handler is set up before the command runs. `shown` proves the dialog appeared;
        // without it, a dialog that never opened would skip every expectation in `drive` and the
        // test would still pass.
        bool shown = false;
        whenDialogShows<AdvertiserConfigDialog>([&, drive, ok](AdvertiserConfigDialog &d) {
            shown = true;
            drive(d);
            (ok ? d.okAction() : d.cancelAction())->trigger();
        });
        trigger("configureAdvertising");
        EXPECT_TRUE(shown);
    }

    EditorWindowFolder m_folder;
    std::unique_ptr<EditorWindow> m_window;
    // Collects the message boxes the window shows, with their text and kind, so tests can check
    // that none, or exactly one, appeared.
    TestMessages m_messages;
    // Addresses handed to the shell opener, in call order.
    std::vector<std::string> opened;
};

TEST_F(Insertions, TagsGoInFrontOfTheSelection)
{
    struct Row
    {
        const char *name;
        QString tags;
        QString title;
        std::string links;
    };
    // The tags box wins over the title, which is used only when the box is empty; both are split
    // at commas and blanks. In the quotes row the text keeps a bare quote rather than &quot;,
    // because the engine writes a quote in text content back literally, while < and > stay
    // escaped.
    const Row rows[] = {
        {"tags box", QStringLiteral(" blog, news "), QStringLiteral("ignored"),
         tagLink("blog") + ", " + tagLink("news")},
        {"title when no tags", QString(), QStringLiteral("My Trip"), tagLink("My") + ", " + tagLink("Trip")},
        {"only commas", QStringLiteral(",,,"), QString(), ""},
        {"quotes and brackets give well-formed links", QStringLiteral("a\"b <img src=x onerror=y>"), QString(),
         tagLink("", "a%22b", "a\"b") + ", " + tagLink("", "%3Cimg", "&lt;img") + ", " + tagLink("", "src%3Dx", "src=x")
             + ", " + tagLink("", "onerror%3Dy%3E", "onerror=y&gt;")},
    };
    for (const Row &r : rows) {
        // Each row reloads the document so earlier blocks do not pile up. Selecting "hello" makes
        // the block go in front of that word, inside the same paragraph.
        load("<p>hello</p>");
        m_window->tagsEdit()->setText(r.tags);
        m_window->titleEdit()->setText(r.title);
        ASSERT_TRUE(m_window->htmlEditor()->findText("hello"));
        // The command is on once the new document's state has reached the
        // window; a press before that does nothing, as for the user.
        ASSERT_TRUE(::waitForDisplay(*m_window, [&] { return m_window->action("insertTechnoratiTags")->isEnabled(); }))
            << r.name;
        trigger("insertTechnoratiTags");
        EXPECT_EQ(body(), "<p>" + kTagsOpen + r.links + kTagsClose + "hello</p>") << r.name;
    }
    // None of the rows may raise a message.
    EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(Insertions, TagsWithNothingToTagAsk)
{
    // Blanks alone in both boxes count as nothing to tag: one plain message appears and the
    // document is left as it was.
    m_window->tagsEdit()->setText(QStringLiteral("  "));
    m_window->titleEdit()->setText(QStringLiteral(" "));
    trigger("insertTechnoratiTags");
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].text, "Please enter some Tags for this post.");
    EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Plain);
    EXPECT_EQ(body(), "<p>hello</p>");
}

TEST_F(Insertions, FirstAdvertisingStoresTheAccountAndInsertsTheAd)
{
    // With no settings file there is no account, which is why the dialog opens on its setup page
    // with the name box focused.
    ASSERT_FALSE(QFile::exists(iniPath()));
    m_window->titleEdit()->setText(QStringLiteral("Road trip"));
    ASSERT_TRUE(m_window->htmlEditor()->findText("hello"));
    advertise([](AdvertiserConfigDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Configure Advertisers"));
        EXPECT_EQ(namedChild<QTabWidget>(d, "advertisingTabs")->currentWidget(), namedChild<QWidget>(d, "setupPage"))
            << "no account yet";
        EXPECT_EQ(d.focusWidget(), namedChild<QLineEdit>(d, "partnerNameEdit"));
        EXPECT_TRUE(namedChild<QRadioButton>(d, "quickPlacementButton")->isChecked());
        EXPECT_TRUE(namedChild<QLineEdit>(d, "tagsEdit")->text().isEmpty());
        namedChild<QLineEdit>(d, "partnerNameEdit")->setText(QStringLiteral("Acme Co"));
        namedChild<QLineEdit>(d, "tagsEdit")->setText(QStringLiteral("red, blue"));
    });
    // The file is written with CRLF line ends, the name as typed and quick placement as 1. The
    // keywords typed in the dialog go only into the ad.
    EXPECT_EQ(readFileBytes(iniPath()), QByteArray("[Kelvora]\r\nClientName=Acme Co\r\nQuickPlacement=1\r\n"))
        << "the keywords are not stored";

    // The GUID is the title followed by the clock's time in parentheses, form-encoded. The next
    // line pins that encoding, so a change to the time format shows up there first.
    const std::string g = urlEncode("Road trip (03/05/24 14:07:09)");
    EXPECT_EQ(g, "Road+trip+%2803%2F05%2F24+14%3A07%3A09%29");
    // As the engine serialises the inserted ad.
    EXPECT_EQ(body(), "<p><a href=\"http://ads.kelvora.example/ads/ads.dll/click?client=Acme+Co&amp;GUID=" + g
                          + "\" target=\"_blank\"><img src=\"http://ads.kelvora.example/ads/ads.dll/view?client=Acme+Co"
                            "&amp;GUID="
                          + g
                          + "&amp;WIDTH=300&amp;HEIGHT=75&amp;keywords=red%20blue\" border=\"0\" "
                            "style=\"border:none;margin:4px;\" alt=\"Kelvora banner advertising\" width=\"300\" "
                            "height=\"75\" ismap=\"ismap\"></a>hello</p>");
    // Quick placement inserts the ad directly, so nothing is handed to the shell opener.
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(Insertions, StoredAccountOpensOnInsertAndTheDesignerGetsTheAddress)
{
    // A stored account with QuickPlacement=0 makes the dialog open on its insert page with the
    // banner-designer choice set. The leading comment line lets the last check show the file keeps
    // every byte.
    writeFileBytes(iniPath(), "; kept\r\n[Kelvora]\r\nClientName=Acme Co\r\nQuickPlacement=0\r\n");
    EXPECT_EQ(readKelvoraClientName(), "Acme Co");
    struct Row
    {
        const char *name;
        QString title;
        QString keywords;
        std::string query;
    };
    // With no title the address has no guid parameter. With a title, the guid is the title alone,
    // without the time that the inserted ad's GUID gets. Keywords are form-encoded as in
    // kelvoraDesignerUrl.
    const Row rows[] = {
        {"empty title: no guid", QString(), QStringLiteral("red, blue"), "&keywords=red%2C+blue"},
        {"whole title, no time", QStringLiteral("A title that is longer than thirty"), QString(),
         "&guid=A+title+that+is+longer+than+thirty"},
    };
    for (const Row &r : rows) {
        opened.clear();
        m_window->titleEdit()->setText(r.title);
        advertise([&](AdvertiserConfigDialog &d) {
            EXPECT_EQ(namedChild<QTabWidget>(d, "advertisingTabs")->currentWidget(), namedChild<QWidget>(d, "insertPage"))
                << r.name;
            EXPECT_EQ(d.focusWidget(), namedChild<QLineEdit>(d, "tagsEdit")) << r.name;
            EXPECT_TRUE(namedChild<QRadioButton>(d, "bannerDesignerButton")->isChecked()) << r.name;
            namedChild<QLineEdit>(d, "tagsEdit")->setText(r.keywords);
        });
        // The designer choice hands exactly one address to the opener and inserts nothing into the
        // document.
        EXPECT_EQ(opened, std::vector<std::string>{"http://ads.kelvora.example/ads/ads.dll/BannerDesigner?client=Acme+Co"
                                                   + r.query})
            << r.name;
        EXPECT_EQ(body(), "<p>hello</p>") << r.name;
    }
    // After both runs the file still holds exactly these bytes, comment line included.
    EXPECT_EQ(readFileBytes(iniPath()), QByteArray("; kept\r\n[Kelvora]\r\nClientName=Acme Co\r\nQuickPlacement=0\r\n"));
}

TEST_F(Insertions, CancelStoresNothingAndAnEmptyNameInsertsNothing)
{
    // Cancel discards the typed name: no settings file is created.
    advertise([](AdvertiserConfigDialog
                     &d) { namedChild<QLineEdit>(d, "partnerNameEdit")->setText(QStringLiteral("Acme")); },
              false);
    EXPECT_FALSE(QFile::exists(iniPath()));

    // This file lacks the QuickPlacement key. After OK it holds both keys, with the name now empty
    // and the designer choice stored as 0.
    writeFileBytes(iniPath(), "[Kelvora]\r\nClientName=Old\r\n");
    advertise([](AdvertiserConfigDialog &d) {
        namedChild<QLineEdit>(d, "partnerNameEdit")->clear();
        namedChild<QRadioButton>(d, "bannerDesignerButton")->setChecked(true);
    });
    // OK stores the empty name even though the command then stops.
    EXPECT_EQ(readFileBytes(iniPath()), QByteArray("[Kelvora]\r\nClientName=\r\nQuickPlacement=0\r\n"));
    EXPECT_EQ(body(), "<p>hello</p>");
    // With an empty name the command stops before opening the designer, even though that choice is
    // set.
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(Insertions, UnwritableSettingsKeepTheDialogOpen)
{
    // A folder where the settings file should be: every write fails.
    ASSERT_TRUE(QDir().mkpath(iniPath()));
    std::vector<std::string> reported;
    // Records any crash report, so the test can show the write failure is handled as an ordinary
    // error instead.
    setCrashReporter([&](const std::string &message, const std::string &) { reported.push_back(message); });
    bool stillOpen = false;
    whenDialogShows<AdvertiserConfigDialog>([&](AdvertiserConfigDialog &d) {
        namedChild<QLineEdit>(d, "partnerNameEdit")->setText(QStringLiteral("Acme"));
        d.okAction()->trigger();
        // Read right after OK: a failed write must leave the dialog visible.
        stillOpen = d.isVisible();
        // Cancel then closes the dialog that OK left open.
        d.cancelAction()->trigger();
    });
    trigger("configureAdvertising");
    // The hook captures the local `reported` by reference, so it is removed before any assertion
    // can end the test.
    setCrashReporter(nullptr);
    EXPECT_TRUE(stillOpen) << "the entry is not lost behind a silent failure";
    // An ordinary failure: an error box that names the file, no crash report.
    EXPECT_TRUE(reported.empty());
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Error);
    // rfind with start position 0 can only match at the start, so this checks that the message
    // begins with the prefix.
    EXPECT_EQ(m_messages.shown[0].text.rfind("Cannot write ", 0), 0u) << m_messages.shown[0].text;
    EXPECT_EQ(body(), "<p>hello</p>");
}

TEST_F(Insertions, AccountLinksOpenTheServicePages)
{
    // The dialog is built directly, without the command. Its four controls are used in turn, and
    // each hands one address to the opener; the create-account button and the link label both open
    // the same signup page.
    AdvertiserConfigDialog d(m_window.get());
    namedChild<QPushButton>(d, "createAccountButton")->click();
    namedChild<QPushButton>(d, "administrateButton")->click();
    QTest::mouseClick(namedChild<QLabel>(d, "advertisingLink"), Qt::LeftButton);
    QTest::mouseClick(namedChild<QLabel>(d, "bannerImage"), Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<std::string>{
                          "http://www.kelvora.example/ua/ua.dll/Signup?partner=Pelora",
                          "http://www.kelvora.example/ua/ua.dll/Login",
                          "http://www.kelvora.example/ua/ua.dll/Signup?partner=Pelora",
                          "http://help.kelvora.example/advertising/help/addesigner.shtml#addesigner4",
                      }));
}

TEST_F(Insertions, InsertHtmlTakesLongTextWhole)
{
    // Longer than the 255 characters of the standard input box.
    const std::string markup = "<b>" + std::string(300, 'x') + "</b>";
    bool shown = false;
    whenDialogShows<QDialog>([&](QDialog &d) {
        shown = true;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Insert HTML"));
        EXPECT_TRUE(d.findChild<QLabel *>()->text() == QStringLiteral("Enter the HTML you want to insert."));
        auto *edit = d.findChild<QLineEdit *>(QStringLiteral("Edit"));
        ASSERT_TRUE(edit);
        // Typed, as the user does: a length limit would cut it here.
        QTest::keyClicks(edit, QString::fromStdString(markup));
        d.findChild<QPushButton *>(QStringLiteral("OkButton"))->click();
    });
    ASSERT_TRUE(m_window->htmlEditor()->findText("hello"));
    trigger("insertHtml");
    EXPECT_TRUE(shown);
    // The whole markup goes in front of the selected word, none of it cut.
    EXPECT_EQ(body(), "<p>" + markup + "hello</p>");
}

TEST_F(Insertions, InsertHtmlCancelledInsertsNothing)
{
    whenDialogShows<QDialog>([](QDialog &d) {
        // Escape closes the dialog like Cancel, so the text put in is dropped.
        d.findChild<QLineEdit *>(QStringLiteral("Edit"))->setText(QStringLiteral("<i>x</i>"));
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    trigger("insertHtml");
    EXPECT_EQ(body(), "<p>hello</p>");
}

TEST_F(Insertions, InputBoxIsLaidOutInDialogUnits)
{
    std::string value = "pre";
    whenDialogShows<QDialog>([](QDialog &d) {
        // Horizontal sizes are quarters of the average character width, rounded. With an average
        // width of 7, the dialog is (180 * 7 + 2) / 4 = 315 pixels wide and OK sits at (38 * 7 +
        // 2) / 4 = 67.
        const QSize u = InsertionCommands::averageCharSize(QFontMetrics(d.font()));
        EXPECT_GT(u.width(), 0);
        EXPECT_EQ(d.width(), (180 * u.width() + 2) / 4);
        auto *edit = d.findChild<QLineEdit *>(QStringLiteral("Edit"));
        EXPECT_EQ(edit->selectedText(), QStringLiteral("pre")) << "the value comes selected";
        auto *ok = d.findChild<QPushButton *>(QStringLiteral("OkButton"));
        auto *cancel = d.findChild<QPushButton *>(QStringLiteral("CancelButton"));
        EXPECT_TRUE(ok->isDefault());
        EXPECT_EQ(ok->x(), (38 * u.width() + 2) / 4);
        EXPECT_EQ(cancel->x(), (92 * u.width() + 2) / 4);
        // The bottom edge is 13 pixels below the buttons; geometry().bottom() is the last pixel
        // row, hence the + 1.
        EXPECT_EQ(d.height(), cancel->geometry().bottom() + 1 + 13);
        edit->setText(QStringLiteral("new"));
        // Return activates OK, the default button.
        QTest::keyClick(edit, Qt::Key_Return);
    });
    // inputHtmlQuery returns true on OK and writes the edited text back into `value`; "pre" is
    // what the box shows first.
    EXPECT_TRUE(InsertionCommands::inputHtmlQuery("C", "P", value));
    EXPECT_EQ(value, "new");
}

TEST_F(Insertions, ProductBannerAndTheDesignerCommand)
{
    // Opening the designer leaves the document untouched.
    trigger("openBannerDesigner");
    EXPECT_EQ(body(), "<p>hello</p>");
    ASSERT_TRUE(m_window->htmlEditor()->findText("hello"));
    trigger("toggleAdvertisingBanner");
    // The engine writes the banner's BORDER=0 back as border="0".
    EXPECT_EQ(body(), "<p><a href=\"http://www.pelora.example\"><img border=\"0\" alt=\"Download Pelora\" "
                      "src=\"http://www.pelora.example/banners/Embedded.gif\"></a>hello</p>");
}

} // namespace

namespace {

// Each insertion is one step of the editor's undo history; the HTML it put
// in comes back whole with Redo, scripts, comments and line breaks included.
TEST_F(Insertions, EveryInsertionIsOneUndoStep)
{
    // A stored account with quick placement, so the advertising row inserts the ad straight from
    // the dialog, accepted as it comes.
    writeFileBytes(iniPath(), "[Kelvora]\r\nClientName=Acme\r\nQuickPlacement=1\r\n");
    m_window->tagsEdit()->setText(QStringLiteral("blog, news"));
    // The script, the comment, the line break and the event attribute must all survive insertion,
    // undo and redo.
    const std::string rawHtml = "<script>var a = 1;</script><!-- raw -->one<br>two<b onclick=\"x()\">b</b>";
    struct Row
    {
        const char *name;
        std::function<void()> run;
        const char *expectedPart; // a piece of the HTML that the insertion put in
    };
    const Row rows[] = {
        {"tags", [&] { trigger("insertTechnoratiTags"); }, "<!-- End Technorati Tags -->"},
        {"product banner", [&] { trigger("toggleAdvertisingBanner"); }, "/banners/Embedded.gif"},
        {"advertising", [&] { advertise([](AdvertiserConfigDialog &) {}); }, "ads.dll/click?client=Acme"},
        {"insert HTML",
         [&] {
             whenDialogShows<QDialog>([&](QDialog &d) {
                 d.findChild<QLineEdit *>(QStringLiteral("Edit"))->setText(QString::fromStdString(rawHtml));
                 QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("OkButton")), Qt::LeftButton);
             });
             trigger("insertHtml");
         },
         "<script>var a = 1;</script><!-- raw -->one<br>two<b onclick=\"x()\">b</b>"},
    };
    // One document serves all rows. Each insertion lands in front of "hello" on top of the
    // previous ones, and the comment already in the document must survive every undo and redo.
    load("<p>first <!-- kept --> hello</p><p>second</p>");
    QAction *undo = m_window->action("undo");
    QAction *redo = m_window->action("redo");
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(m_window->htmlEditor()->findText("hello"));
        // Taken after selecting, as the exact state that Undo must restore.
        const std::string before = body();
        r.run();
        const std::string after = body();
        ASSERT_NE(after.find(r.expectedPart), std::string::npos) << after;
        // Undo is enabled only once the editor's state has reached the window, so the test waits;
        // a press before that would do nothing.
        ASSERT_TRUE(waitForDisplay(*m_window, [&] { return undo->isEnabled(); }));
        undo->trigger();
        // One Undo must remove the whole insertion, and one Redo must bring it back exactly.
        EXPECT_EQ(body(), before);
        ASSERT_TRUE(waitForDisplay(*m_window, [&] { return redo->isEnabled(); }));
        redo->trigger();
        EXPECT_EQ(body(), after);
    }
    // And all the way back, one step each.
    for (size_t i = 0; i < std::size(rows); ++i) {
        ASSERT_TRUE(waitForDisplay(*m_window, [&] { return undo->isEnabled(); }));
        undo->trigger();
    }
    EXPECT_EQ(body(), "<p>first <!-- kept --> hello</p><p>second</p>");
}

} // namespace
