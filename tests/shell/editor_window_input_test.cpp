// The editor window as a user works it: keys pressed into the focused
// document, the pictures and bars at the design size, the menus, the focus at
// start-up, and closing a changed post.
#include "editor_window_support.h"

#include "platform/widgets/CheckComboBox.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/editor/EditorCommands.h"
#include "shell/editor/EditorActions.h"
#include "shell/editor/EditorEditing.h"
#include "shell/editor/EditorFiles.h"
#include "shell/editor/dialogs/AdvertiserConfigDialog.h"
#include "shell/editor/dialogs/SpellCheckDialog.h"
#include "shell/editor/dialogs/SpellSetupDialog.h"
#include "shell/editor/dialogs/TableDialog.h"
#include "shell/editor/SpellConfig.h"
#include "store_publishing/ui/PublisherWizard.h"
#include "shell/dropwindow/Startup.h"
#include "store_publishing/PostText.h"
#include "support/TestMessages.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenuBar>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <gtest/gtest.h>

namespace {

class EditorInputTest : public ::testing::Test
{
protected:
    void SetUp() override { m_window = makeEditorWindow(); }
    void TearDown() override { m_window.reset(); }

    EditorWindow &window() { return *m_window; }
    HtmlEditor &edit() { return *m_window->htmlEditor(); }

    // Loads a post as the start-up does, shows the window and waits until
    // the document has the keyboard focus.
    void open(std::string html)
    {
        std::string title = "Keys";
        ASSERT_TRUE(window().editPost(title, html));
        showEditorWindow(window());
        // A bare X server has no window manager to activate it.
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return documentHasFocus(); }, 30000))
            << "focus is in "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    }

    bool documentHasFocus() const
    {
        QWidget *f = QApplication::focusWidget();
        return f && m_window->htmlEditor()->isAncestorOf(f);
    }

    // A key pressed where the user's keys go: the focused widget.
    void press(const QKeySequence &keys)
    {
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        const QKeyCombination k = keys[0];
        QTest::keyClick(target, k.key(), k.keyboardModifiers());
    }

    std::string body() { return edit().bodyHtml(); }

    // Types a character and waits until the document holds it. The engine
    // claims its line-editing keys only once it knows that the focus is in
    // editable content, which it learns a moment after the focus arrives.
    void typeFirst(const QString &text)
    {
        QTest::keyClicks(QApplication::focusWidget(), text);
        ASSERT_TRUE(QTest::qWaitFor([&] { return body().find(text.toStdString()) != std::string::npos; }, 10000));
        // The selection change that the typing caused has reached the browser
        // side by the time a second read answers.
        (void) body();
    }

    TestMessages m_messages;
    EditorWindowFolder m_folder;
    std::unique_ptr<EditorWindow> m_window;
};

// Every shortcut of the command table, pressed into the focused document,
// reaches its command once and never the engine: the engine would take Ctrl+K
// as "delete to the line's end", Ctrl+E as "go to the line's end", Ctrl+B as
// bold and so on, and the document would change.
TEST_F(EditorInputTest, EveryShortcutReachesItsCommandFromTheDocument)
{
    open("<p>first line of text</p>");
    typeFirst(QStringLiteral("x"));
    const std::string before = body();

    // Only the routing is under test here: the commands' handlers are taken
    // off, and every command is enabled (states no longer follow the page).
    QObject::disconnect(window().htmlEditor(), &HtmlEditor::displayChanged, &window(), nullptr);
    int keys = 0;
    for (QAction *a : window().editorActions()) {
        if (a->shortcuts().isEmpty())
            continue;
        QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
        a->setEnabled(true);
        a->setVisible(true);
        for (const QKeySequence &k : a->shortcuts()) {
            SCOPED_TRACE(a->objectName().toStdString() + " " + k.toString().toStdString());
            QSignalSpy triggered(a, &QAction::triggered);
            press(k);
            EXPECT_EQ(triggered.count(), 1);
            EXPECT_TRUE(documentHasFocus());
            ++keys;
        }
    }
    EXPECT_EQ(keys, 23);
    EXPECT_EQ(body(), before);
}

TEST_F(EditorInputTest, CtrlKOpensTheSpellCheckAndCtrlECenters)
{
    open("<p>Zorblat is not a word</p>");
    typeFirst(QStringLiteral("Q"));
    const std::string before = body();

    press(QKeySequence(QStringLiteral("Ctrl+K")));
    auto *dialog = window().findChild<SpellCheckDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }, 10000));
    EXPECT_EQ(body(), before);
    dialog->close();
    delete dialog;

    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    window().htmlEditor()->focusDocument();
    ASSERT_TRUE(QTest::qWaitFor([&] { return documentHasFocus(); }, 10000));
    press(QKeySequence(QStringLiteral("Ctrl+E")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return body().find("center") != std::string::npos; }, 10000)) << body();
    EXPECT_NE(body().find("Zorblat is not a word"), std::string::npos);

    // The document still takes ordinary typing.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xy"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return body().find("xy") != std::string::npos; }, 10000)) << body();
}

// At start-up the document has the focus: typing goes into the post.
TEST_F(EditorInputTest, TypingAtStartUpGoesIntoThePost)
{
    open("<p>post</p>");
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("new "));
    EXPECT_TRUE(QTest::qWaitFor([&] { return body().find("new post") != std::string::npos; }, 10000)) << body();
    EXPECT_FALSE(window().postCountEdit()->hasFocus());
}

// A key whose text is a character outside the Basic Multilingual Plane (an
// emoji of a keyboard layout: two UTF-16 units in the key's text) reaches the
// post whole, and the characters around it stay in their places.
TEST_F(EditorInputTest, KeyTextOutsideTheBmpReachesThePostWhole)
{
    open("<p>post</p>");
    typeFirst(QStringLiteral("a"));
    const auto sendKey = [](int key, const QString &text) {
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &release);
    };
    // As the X server's keyboard reports it: the key code is the character's.
    sendKey(0x1F600, QString::fromUcs4(U"\U0001F600"));
    sendKey(Qt::Key_B, QStringLiteral("b"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return body().find("b") != std::string::npos; }, 10000)) << body();
    EXPECT_NE(body().find("a&#128512;bpost"), std::string::npos) << body();
    EXPECT_EQ(body().find("&#62976;"), std::string::npos) << body();
}

// The window is named by the Title box, with Qt's mark of unsaved changes
// while the title, the tags or the document differ from what was loaded.
TEST_F(EditorInputTest, WindowTitleFollowsTheTitleAndTheModifiedState)
{
    // The Title and Tags boxes take keys while a blog is chosen.
    m_folder.addPublisher(TestPublisher{});
    open("<p>post</p>");
    ASSERT_TRUE(pickServer(window(), "Test blog"));
    ASSERT_TRUE(window().titleEdit()->isEnabled());
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Keys[*]"));
    EXPECT_FALSE(window().isWindowModified());

    QTest::keyClicks(window().titleEdit(), QStringLiteral(" and [*] marks"));
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Keys and [*][*] marks[*]"));
    EXPECT_TRUE(window().isWindowModified());
    window().markPostUnchanged();
    EXPECT_FALSE(window().isWindowModified());

    QTest::keyClicks(window().tagsEdit(), QStringLiteral("tag"));
    EXPECT_TRUE(window().isWindowModified());
    window().markPostUnchanged();
    ASSERT_FALSE(window().isWindowModified());

    // The document's change shows when the page tells it, and the mark goes
    // once the post is saved.
    window().htmlEditor()->focusDocument();
    ASSERT_TRUE(QTest::qWaitFor([&] { return documentHasFocus(); }, 10000));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("new "));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window().isWindowModified(); }, 10000));
    window().markPostUnchanged();
    EXPECT_FALSE(window().isWindowModified());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !edit().isModified(); }, 10000));
    EXPECT_FALSE(window().isWindowModified());

    window().titleEdit()->clear();
    EXPECT_EQ(window().windowTitle(), QStringLiteral("[*]"));
}

// Each dialog of the editor, opened, has its first field focused: keys typed
// at once land there, and Escape closes it, all with real X input.
struct DialogKeysRow
{
    const char *name;
    std::function<std::unique_ptr<QDialog>(QWidget *parent)> make;
    const char *firstField;
    // The field's text after "7" is typed (a field's text is selected as the
    // focus arrives, as Tab selects it); null: not a line edit.
    const char *typedText;
};

const DialogKeysRow kDialogKeysRows[] = {
    {"Spell Setup", [](QWidget *p) { return std::make_unique<SpellSetupDialog>(loadSpellConfig(), p); },
     "dictionaryBox", nullptr},
    {"Table", [](QWidget *p) { return std::make_unique<TableDialog>(p); }, "rowsEdit", "7"},
    {"Advertiser", [](QWidget *p) { return std::make_unique<AdvertiserConfigDialog>(p); }, "partnerNameEdit", "7"},
    {"Publisher Wizard", [](QWidget *p) { return std::make_unique<PublisherWizard>(p); }, "rsdUrlEdit", "7"},
};

TEST_F(EditorInputTest, DialogsStartInTheirFirstFieldAndCloseOnEscape)
{
    open("<p>post</p>");
    for (const DialogKeysRow &row : kDialogKeysRows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QDialog> dialog = row.make(&window());
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        auto *field = dialog->findChild<QWidget *>(QString::fromLatin1(row.firstField));
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000))
            << "focus is in "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
        if (row.typedText) {
            xdotool({QStringLiteral("type"), QStringLiteral("7")});
            auto *edit = qobject_cast<QLineEdit *>(field);
            ASSERT_NE(edit, nullptr);
            EXPECT_TRUE(QTest::qWaitFor([&] { return edit->text() == QString::fromLatin1(row.typedText); }, 5000))
                << edit->text().toStdString();
        }
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000));
        EXPECT_NE(dialog->result(), int(BaseDialog::Accepted));
    }
}

// The window opens at a size that suits the screen (the test's X server
// offers 1280 by 1024), and never below 800 by 600 where the screen has room.
TEST_F(EditorInputTest, DefaultSizeSuitsTheScreen)
{
    const QSize available = window().screen()->availableGeometry().size();
    ASSERT_GE(available.width(), 800);
    ASSERT_GE(available.height(), 600);
    // Most of the screen, all of the window on it.
    EXPECT_GE(window().width() * window().height(), available.width() * available.height() / 2);
    EXPECT_LE(window().width(), available.width());
    EXPECT_LE(window().height(), available.height());
    EXPECT_GE(window().width(), 800);
    EXPECT_GE(window().height(), 600);
}

// A click below the text, where the engine would put the caret into the
// post's closing "Powered By" line, puts it at the end of the writer's text.
TEST_F(EditorInputTest, AClickBelowTheTextTypesAtTheEndOfTheWritersText)
{
    open(wrapPostHtml("<P>my text</P>"));
    const std::string before = body();
    const size_t signature = before.find("Powered By");
    ASSERT_NE(signature, std::string::npos) << before;
    QWidget *view = window().htmlEditor();
    ASSERT_GT(view->height(), 300);
    xdotool(pointerTo(view->mapToGlobal(QPoint(view->width() / 2, view->height() - 20)))
            + QStringList{QStringLiteral("click"), QStringLiteral("1")});
    xdotool({QStringLiteral("type"), QStringLiteral("zq")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return body().find("zq") != std::string::npos; }, 10000)) << body();
    const std::string after = body();
    EXPECT_NE(after.find("my textzq"), std::string::npos) << after;
    EXPECT_EQ(after.substr(after.find("Powered By")), before.substr(signature));
}

// Keys typed with real X input as soon as the window of a new post without
// a title is up, before anything was clicked, go into its Title.
TEST_F(EditorInputTest, TypingRightAfterStartGoesIntoTheTitleOfANewPost)
{
    m_folder.addPublisher(TestPublisher{});
    m_window.reset();
    m_window = std::make_unique<EditorWindow>();
    bindAllCommands(window());
    std::string title;
    std::string html = "<p>post</p>";
    ASSERT_TRUE(window().editPost(title, html));
    showEditorWindow(window());
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    xdotool({QStringLiteral("type"), QStringLiteral("kept")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return window().titleEdit()->text() == QStringLiteral("kept"); }, 10000))
        << window().titleEdit()->text().toStdString();
    EXPECT_EQ(body(), "<p>post</p>");
}

TEST_F(EditorInputTest, StartUpLoadsThePostOnce)
{
    // As the start-up does: a new window, the post, then the message loop.
    m_window.reset();
    m_window = std::make_unique<EditorWindow>();
    bindAllCommands(window());
    QSignalSpy loads(window().htmlEditor(), &HtmlEditor::documentLoadStarted);
    QSignalSpy created(window().htmlEditor(), &HtmlEditor::created);
    std::string title = "Once";
    std::string html = "<p>loaded once</p>";
    ASSERT_TRUE(window().editPost(title, html));
    showEditorWindow(window());
    // The component's first document is reported from the event loop; by
    // then the post is shown, and it is not loaded again.
    ASSERT_TRUE(created.count() == 1 || created.wait(60000));
    QCoreApplication::processEvents();
    EXPECT_NE(body().find("loaded once"), std::string::npos);
    EXPECT_EQ(loads.count(), 1);
    EXPECT_FALSE(window().htmlEditor()->isModified());
}

TEST_F(EditorInputTest, EveryActionHasAPictureAndNoBarOverflowsAtTheDesignSize)
{
    for (QAction *a : window().editorActions())
        EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
    // The window's picture is the program's own.
    EXPECT_EQ(window().windowIcon().pixmap(32).toImage(), applicationIcon().pixmap(32).toImage());
    EXPECT_FALSE(window().findChild<QToolButton *>(QStringLiteral("settingsButton"))->icon().isNull());

    window().resize(783, 533);
    showEditorWindow(window());
    auto *bigButtonsBar = window().findChild<QToolBar *>(QStringLiteral("bigButtonsBar"));
    auto *fontBar = window().findChild<QToolBar *>(QStringLiteral("fontBar"));
    auto *editBar = window().findChild<QToolBar *>(QStringLiteral("editBar"));
    auto *htmlBar = window().findChild<QToolBar *>(QStringLiteral("htmlBar"));
    for (QToolBar *bar : {bigButtonsBar, fontBar, editBar, htmlBar}) {
        ASSERT_NE(bar, nullptr);
        SCOPED_TRACE(bar->windowTitle().toStdString());
        auto *chevron = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        ASSERT_NE(chevron, nullptr);
        EXPECT_FALSE(chevron->isVisible())
            << bar->geometry().x() << " " << bar->width() << " wants " << bar->sizeHint().width();
        for (QAction *a : bar->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            QWidget *w = bar->widgetForAction(a);
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(w->isVisible()) << a->text().toStdString();
            EXPECT_TRUE(bar->rect().contains(w->geometry())) << a->text().toStdString();
            // Small bars show pictures, with the caption as tool tip.
            if (bar != bigButtonsBar && !qobject_cast<QWidgetAction *>(a)) {
                auto *button = qobject_cast<QToolButton *>(w);
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
                EXPECT_FALSE(a->toolTip().isEmpty());
            }
        }
    }
}

// Edit > Font holds the three font boxes and Select Font...; a pick there is
// a pick in the bar's box.
TEST_F(EditorInputTest, EditFontMenuHoldsTheFontBoxes)
{
    auto *menu = window().findChild<QMenu *>(QStringLiteral("fontMenu"));
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> entries;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            entries.push_back("-");
        else if (auto *wa = qobject_cast<QWidgetAction *>(a))
            entries.push_back(wa->defaultWidget()->objectName().toStdString());
        else
            entries.push_back(a->objectName().toStdString());
    }
    EXPECT_EQ(entries,
              (std::vector<std::string>{"fontNameMenuBox", "fontSizeMenuBox", "fontColorMenuBox", "-", "selectFont"}));

    open("<p>sized text</p>");
    edit().execCommand(EditCommand::SelectAll);
    ASSERT_TRUE(waitForDisplay(window(), [&] { return window().fontSizeBox()->isEnabled(); }));
    menu->popup(window().mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    auto *size = window().findChild<QComboBox *>(QStringLiteral("fontSizeMenuBox"));
    ASSERT_NE(size, nullptr);
    EXPECT_TRUE(size->isEnabled());
    EXPECT_EQ(size->count(), 7);
    // Picked with the keyboard as a user does in the open menu: typing the
    // size selects it.
    size->setFocus();
    QTest::keyClicks(size, QStringLiteral("24"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return body().find("size=\"6\"") != std::string::npos; }, 10000)) << body();
    EXPECT_EQ(window().fontSizeBox()->currentText().toStdString(), "24");
}

// The document's right-click menu is the editing popup.
TEST_F(EditorInputTest, RightClickShowsTheEditingPopup)
{
    open("<p>click here</p>");
    QWidget *input = QApplication::focusWidget();
    QTest::mouseClick(input, Qt::RightButton, {}, QPoint(20, 12));
    auto *popup = window().findChild<QMenu *>(QStringLiteral("editingPopup"));
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 10000));
    std::vector<std::string> names;
    for (QAction *a : popup->actions())
        names.push_back(a->isSeparator() ? "-" : a->menu() ? a->text().toStdString() : a->objectName().toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"cut", "copy", "paste", "-", "undo", "redo", "-", "F&ormat", "&Paragraph",
                                               "&Font", "&HTML", "&Table", "-", "insertHtml", "-", "find"}));
    popup->close();
}

// A paste far below the view scrolls the view to the caret.
TEST_F(EditorInputTest, PasteScrollsToTheCaret)
{
    std::string html;
    for (int i = 0; i < 200; ++i)
        html += "<p>line " + std::to_string(i) + "</p>";
    open(html);
    edit().placeCaret(CaretPlace::DocumentStart);
    auto *data = new QMimeData;
    std::string pasted;
    for (int i = 0; i < 120; ++i)
        pasted += "<p>pasted " + std::to_string(i) + "</p>";
    data->setHtml(QString::fromStdString(pasted));
    data->setText(QStringLiteral("pasted"));
    QGuiApplication::clipboard()->setMimeData(data);
    ASSERT_TRUE(waitForDisplay(window(), [&] { return window().action("paste")->isEnabled(); }));
    EXPECT_EQ(edit().scrollPosition().y(), 0);
    // Pasted with the mouse on the Edit Bar's button, the focus staying in
    // the document.
    auto *editBar = window().findChild<QToolBar *>(QStringLiteral("editBar"));
    ASSERT_NE(editBar, nullptr);
    QWidget *button = editBar->widgetForAction(window().action("paste"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return body().find("pasted 119") != std::string::npos; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit().scrollPosition().y() > 500; }, 10000))
        << edit().scrollPosition().y();
}

// Closing a changed post asks first; "No" keeps the window, "Yes" closes it.
// Ctrl+F4 is the same road as the window's close box.
TEST_F(EditorInputTest, ClosingAChangedPostAsks)
{
    open("<p>draft</p>");
    const std::string question = "The post has been changed. Discard the changes and close?";

    // Unchanged: no question.
    press(QKeySequence(QStringLiteral("Ctrl+F4")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window().isVisible(); }, 10000));
    EXPECT_TRUE(m_messages.texts().empty());

    showEditorWindow(window());
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    window().htmlEditor()->focusDocument();
    ASSERT_TRUE(QTest::qWaitFor([&] { return documentHasFocus(); }, 10000));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("more "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return body().find("more") != std::string::npos; }, 10000));

    m_messages.answers.push_back(QMessageBox::No);
    press(QKeySequence(QStringLiteral("Ctrl+F4")));
    EXPECT_EQ(m_messages.texts(), std::vector<std::string>{question});
    EXPECT_TRUE(window().isVisible());

    m_messages.answers.push_back(QMessageBox::Yes);
    window().close();
    EXPECT_EQ(m_messages.texts(), (std::vector<std::string>{question, question}));
    EXPECT_FALSE(window().isVisible());

    // A changed title counts too.
    showEditorWindow(window());
    m_messages.shown.clear();
    window().titleEdit()->setFocus();
    QTest::keyClicks(window().titleEdit(), QStringLiteral("!"));
    m_messages.answers.push_back(QMessageBox::No);
    window().close();
    EXPECT_EQ(m_messages.texts(), std::vector<std::string>{question});
    EXPECT_TRUE(window().isVisible());

    // A document just saved to a file is no longer a change to lose.
    window().titleEdit()->setModified(false);
    window().htmlEditor()->insertHtmlAtCaret("<i>saved</i>");
    ASSERT_TRUE(window().htmlEditor()->isModified());
    QTemporaryDir dir;
    ASSERT_TRUE(FileCommands::saveToHtmlFile(window(), dir.filePath(QStringLiteral("saved.htm")).toStdString()));
    m_messages.shown.clear();
    window().close();
    EXPECT_TRUE(m_messages.texts().empty());
    EXPECT_FALSE(window().isVisible());
}

// The keys that move the focus, pressed on the X server as a user presses
// them: Tab goes Title, Tags, categories, the document, and Shift+Tab back;
// in the document Tab is a key of the text and Ctrl+Tab leaves it for the
// posts list; Alt+F10 reaches the bars, whose buttons show the focus, and
// Escape goes back to the document.
TEST_F(EditorInputTest, TabGoesThroughTheFieldsAndAltF10ReachesTheBars)
{
    TestPublisher pub;
    pub.displayName = "With categories";
    m_folder.addPublisher(pub);
    TestPublisher plain;
    plain.displayName = "Without categories";
    plain.api = SupportedApi::Blogger;
    m_folder.addPublisher(plain);
    open("<p>post</p>");
    ASSERT_TRUE(pickServer(window(), "With categories"));
    ASSERT_TRUE(window().categoriesBox()->isEnabled());

    const auto focusIs = [&](QWidget *w) {
        return QTest::qWaitFor([&] { return QApplication::focusWidget() == w; }, 10000);
    };
    const auto name = [] {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                           : std::string("nothing");
    };
    const auto key = [](const char *keys) { xdotool({QStringLiteral("key"), QString::fromLatin1(keys)}); };

    xdotool(pointerTo(window().titleEdit()->mapToGlobal(window().titleEdit()->rect().center()))
            + QStringList{QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(focusIs(window().titleEdit())) << name();
    key("Tab");
    EXPECT_TRUE(focusIs(window().tagsEdit())) << name();
    key("Tab");
    EXPECT_TRUE(focusIs(window().categoriesBox())) << name();
    key("Tab");
    EXPECT_TRUE(QTest::qWaitFor([&] { return documentHasFocus() && edit().documentHasFocus(); }, 10000)) << name();
    key("x");
    EXPECT_TRUE(QTest::qWaitFor([&] { return body().find('x') != std::string::npos; }, 10000)) << body();

    // Tab in the document is the text's: the focus stays.
    const std::string beforeTab = body();
    key("Tab");
    EXPECT_TRUE(QTest::qWaitFor([&] { return body() != beforeTab; }, 10000)) << body();
    EXPECT_TRUE(documentHasFocus()) << name();

    key("ctrl+Tab");
    EXPECT_TRUE(focusIs(window().postsList())) << name();
    key("shift+Tab");
    EXPECT_TRUE(QTest::qWaitFor([&] { return documentHasFocus() && edit().documentHasFocus(); }, 10000)) << name();
    key("shift+Tab");
    EXPECT_TRUE(focusIs(window().categoriesBox())) << name();
    key("shift+Tab");
    EXPECT_TRUE(focusIs(window().tagsEdit())) << name();
    key("shift+Tab");
    EXPECT_TRUE(focusIs(window().titleEdit())) << name();
    // Ctrl+Shift+Tab from the document goes back the same way.
    window().htmlEditor()->focusDocument();
    ASSERT_TRUE(QTest::qWaitFor([&] { return documentHasFocus() && edit().documentHasFocus(); }, 10000));
    key("ctrl+shift+Tab");
    EXPECT_TRUE(focusIs(window().categoriesBox())) << name();

    // The bars: from the document, Alt+F10 goes to the first button.
    window().htmlEditor()->focusDocument();
    ASSERT_TRUE(QTest::qWaitFor([&] { return documentHasFocus() && edit().documentHasFocus(); }, 10000));
    auto *bigButtons = window().findChild<QToolBar *>(QStringLiteral("bigButtonsBar"));
    auto *post = qobject_cast<QToolButton *>(bigButtons->widgetForAction(window().action("publishPost")));
    ASSERT_NE(post, nullptr);
    const QImage unfocused = post->grab().toImage();
    key("alt+F10");
    ASSERT_TRUE(focusIs(post)) << name();
    EXPECT_NE(post->grab().toImage(), unfocused) << "the focused button shows no mark";
    key("Right");
    EXPECT_TRUE(focusIs(window().serverBox())) << name();
    key("Tab");
    EXPECT_TRUE(focusIs(bigButtons->widgetForAction(window().action("postToEmail")))) << name();
    key("Escape");
    EXPECT_TRUE(QTest::qWaitFor([&] { return documentHasFocus(); }, 10000)) << name();
    // The key reached no command and changed nothing on the way.
    EXPECT_TRUE(m_messages.texts().empty());

    // A blog without categories: the box is passed over both ways.
    ASSERT_TRUE(pickServer(window(), "Without categories"));
    ASSERT_FALSE(window().categoriesBox()->isEnabled());
    xdotool(pointerTo(window().tagsEdit()->mapToGlobal(window().tagsEdit()->rect().center()))
            + QStringList{QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(focusIs(window().tagsEdit())) << name();
    key("Tab");
    EXPECT_TRUE(QTest::qWaitFor([&] { return documentHasFocus() && edit().documentHasFocus(); }, 10000)) << name();
    key("shift+Tab");
    EXPECT_TRUE(focusIs(window().tagsEdit())) << name();
}

// Edit > Font: the colour entry is drawn in the menu's colours with the
// colour under its letter, a size picked with the mouse closes the whole
// menu, and the name box shows the start of a long name.
TEST_F(EditorInputTest, FontMenuIsReadableAndAPickClosesIt)
{
    open("<p><font face=\"DejaVu Sans Mono\" color=\"#ff0000\">a long font name</font></p>");
    edit().execCommand(EditCommand::SelectAll);
    ASSERT_TRUE(waitForDisplay(window(), [&] {
        return window().fontSizeBox()->isEnabled()
               && window().fontNameBox()->currentText() == QStringLiteral("DejaVu Sans Mono");
    }));
    QLineEdit *nameText = window().fontNameBox()->lineEdit();
    ASSERT_NE(nameText, nullptr);
    ASSERT_GT(nameText->fontMetrics().horizontalAdvance(nameText->text()), nameText->width());
    EXPECT_EQ(nameText->cursorPosition(), 0);
    ASSERT_TRUE(
        waitForDisplay(window(), [&] { return EditingCommands::fontColorBoxColor(window()) == QColor(Qt::red); }));

    // Edit, then Font, with the mouse.
    QMenuBar *bar = window().menuBar();
    QAction *editEntry = nullptr;
    for (QAction *a : bar->actions())
        if (a->text() == QStringLiteral("&Edit"))
            editEntry = a;
    ASSERT_NE(editEntry, nullptr);
    xdotool(pointerTo(bar->mapToGlobal(bar->actionGeometry(editEntry).center()))
            + QStringList{QStringLiteral("click"), QStringLiteral("1")});
    QMenu *editMenu = editEntry->menu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editMenu->isVisible(); }, 10000));
    auto *fontMenu = window().findChild<QMenu *>(QStringLiteral("fontMenu"));
    xdotool(pointerTo(editMenu->mapToGlobal(editMenu->actionGeometry(fontMenu->menuAction()).center())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fontMenu->isVisible(); }, 10000));

    auto *colour = window().findChild<QToolButton *>(QStringLiteral("fontColorMenuBox"));
    ASSERT_NE(colour, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return colour->isVisible(); }, 10000));
    const QImage entry = colour->grab().toImage();
    // The caption stands out from what is behind it, and the picture shows
    // the colour.
    const QColor back = entry.pixelColor(entry.width() - 3, entry.height() / 2);
    int contrasting = 0, red = 0;
    for (int y = 0; y < entry.height(); ++y)
        for (int x = 0; x < entry.width(); ++x) {
            const QColor c = entry.pixelColor(x, y);
            if (std::abs(qGray(c.rgb()) - qGray(back.rgb())) > 90)
                ++contrasting;
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                ++red;
        }
    EXPECT_GT(qGray(back.rgb()), 90) << "the entry's background is dark: " << back.name().toStdString();
    EXPECT_GT(contrasting, 40);
    EXPECT_GT(red, 10);

    auto *size = window().findChild<QComboBox *>(QStringLiteral("fontSizeMenuBox"));
    xdotool(pointerTo(size->mapToGlobal(size->rect().center()))
            + QStringList{QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return size->view()->isVisible(); }, 10000));
    const QModelIndex item = size->model()->index(size->findText(QStringLiteral("24")), 0);
    size->view()->scrollTo(item);
    const QRect r = size->view()->visualRect(item);
    xdotool(pointerTo(size->view()->viewport()->mapToGlobal(r.center()))
            + QStringList{QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return body().find("size=\"6\"") != std::string::npos; }, 10000)) << body();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editMenu->isVisible() && !fontMenu->isVisible(); }, 10000));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(nameText->cursorPosition(), 0);
}

} // namespace
