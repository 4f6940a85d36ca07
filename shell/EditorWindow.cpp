/*
 * Builds and runs the editor's main window. Actions are made from a spec table, the layout holds a
 * posts list, a title panel and a stack of pages, and menus, popups and bars are built over those
 * same actions. The window hosts the TProfDHTMLEdit engine and publishes the post through
 * PLRBlogManager. FormCreate needs a fixed order: engine, actions, layout, menus, bars, then
 * bindings. InitialHTML, m_initialLoaded and m_currentPostID tie EditPost, the engine's created
 * and new-document events and publishing together. A change of server clears the categories, the
 * posts list and the current post ID.
 */
#include "shell/EditorWindow.h"

#include "foundation/HtmlText.h"
#include "foundation/PlrIni.h"
#include "foundation/Schema.h"
#include "foundation/UrlHelpers.h"
#include "foundation/uconst_PLR.h"
#include "foundation/ui/AboutBox.h"
#include "foundation/ui/UiHelpers.h"
#include "platform/MessageService.h"
#include "platform/Rtl.h"
#include "platform/editing/ProfDHTMLEdit.h"
#include "store_publishing/BlogManager.h"
#include "platform/CheckComboBox.h"
#include "platform/Cp1252.h"
#include "platform/ErrorHandling.h"
#include "shell/EditorActions.h"
#include "shell/EditorEditing.h"
#include "shell/EditorFiles.h"
#include "shell/EditorInsertions.h"
#include "shell/EditorMail.h"
#include "shell/EditorServerCommands.h"
#include "shell/EditorTables.h"
#include "shell/EditorWindowIcons.h"
#include "shell/EditorSpelling.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QIcon>
#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <QDateTime>

#include <algorithm>
#include <optional>

namespace {

// The style of the small bars: the application's, with the buttons close
// together and no margin around them. A style sheet draws the same, but then
// every button of the bars is polished and drawn through the style sheet
// engine: some 15 ms more for the GUI thread at start-up, while the engine
// needs it too.
class SmallBarStyle : public QProxyStyle
{
public:
    // Only toolbar item spacing, item margin and frame width are changed, each to 0; every other
    // metric comes from the base style, so sizes, fonts and icons stay the application's own.
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_ToolBarItemSpacing || metric == PM_ToolBarItemMargin || metric == PM_ToolBarFrameWidth)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Icon edge in pixels: kSmallIcon for the table, font, edit and HTML bars; kLargeIcon for the big
// buttons bar and its drop buttons.
constexpr int kSmallIcon = 16;
constexpr int kLargeIcon = 32;

} // namespace

// The icon theme is set up before the window icon and before FormCreate, whose setIcons asks for
// themed icons for every action.
Tdlg_PLRHTMLEditor::Tdlg_PLRHTMLEditor(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("dlg_PLRHTMLEditor"));
    setWindowTitle(QStringLiteral("HTML Editor"));
    useIconTheme();
    setWindowIcon(lazyThemeIcon(kEditorWindowIcon));
    // The design size; the splitter's sizes of 137 and 646 in createLayout add up to this width of
    // 783.
    resize(783, 533);
    FormCreate();
}

// The engine is torn down here, while the window's members that its signals could reach still
// exist.
Tdlg_PLRHTMLEditor::~Tdlg_PLRHTMLEditor() { FormDestroy(); }

// Returns at once when there is no component, and resets the pointer at the end, so a second call
// does nothing.
void Tdlg_PLRHTMLEditor::FormDestroy()
{
    if (!DHTMLEdit)
        return;
    // Nothing of the component may reach the window while it goes.
    DHTMLEdit->disconnect(this);
    // A component still loading is told to stop and given a short Delay before it is deleted.
    if (DHTMLEdit->isBusy()) {
        DHTMLEdit->stopLoading();
        Delay(100);
    }
    delete DHTMLEdit;
    DHTMLEdit = nullptr;
}

// Looks the action up by its object name; a name that kEditorActions did not create gives nullptr.
// setIcons checks for that, but bind, the menus and the bars pass the result on as it is.
QAction *Tdlg_PLRHTMLEditor::action(const char *name) const
{
    return m_actions.value(QLatin1String(name));
}

// Makes one action for each spec, in table order; an empty hint, shortcut or group string leaves
// that setting out. Specs naming the same group join one QActionGroup, which is exclusive by Qt's
// default, so only one of its checkable actions stays checked.
void Tdlg_PLRHTMLEditor::createActions()
{
    QHash<QString, QActionGroup *> groups;
    for (const EditorActionSpec &spec : kEditorActions) {
        auto *a = new QAction(QString::fromLatin1(spec.caption), this);
        a->setObjectName(QLatin1String(spec.name));
        // Spec strings are tested by their first character, so each field must point to a string,
        // even if it is an empty one.
        if (*spec.hint) {
            a->setToolTip(QString::fromLatin1(spec.hint));
            a->setStatusTip(QString::fromLatin1(spec.hint));
        }
        // One spec string may hold several sequences separated by "; ", which listFromString
        // splits in the portable format.
        if (*spec.shortcut)
            a->setShortcuts(QKeySequence::listFromString(QString::fromLatin1(spec.shortcut), QKeySequence::PortableText));
        a->setCheckable(spec.checkable);
        a->setEnabled(spec.enabled);
        if (*spec.group) {
            // The first lookup of a group name stores a null pointer, which is replaced by a new
            // group just below; later specs with that name find it.
            QActionGroup *&g = groups[QLatin1String(spec.group)];
            if (!g)
                g = new QActionGroup(this);
            g->addAction(a);
        }
        // m_actions serves lookups by name; m_actionList keeps table order and is later used to
        // collect shortcuts and to fill hints.
        m_actions.insert(a->objectName(), a);
        m_actionList << a;
        addAction(a);  // shortcuts work wherever the focus is in the window
    }
}

// Each trigger runs the member handler inside guarded, the same wrapper that the window's other
// event handlers use.
void Tdlg_PLRHTMLEditor::bind(const char *name, void (Tdlg_PLRHTMLEditor::*handler)())
{
    connect(action(name), &QAction::triggered, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
}

// Builds the splitter: on the left a post count, a refresh button and the posts list; on the right
// the title grid and the page stack. It must run after createActions, because the refresh button
// takes act_RefreshPosts.
void Tdlg_PLRHTMLEditor::createLayout()
{
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));

    auto *left = new QWidget(splitter);
    left->setObjectName(QStringLiteral("pnl_LeftSide"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QWidget(left);
    top->setObjectName(QStringLiteral("Panel1"));
    top->setFixedHeight(29);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(4, 2, 4, 2);
    topLayout->addWidget(new QLabel(QStringLiteral("Posts:"), top));
    // The post count starts at 10 and is kept as text in a 33-pixel box.
    cxte_PostCount = new QLineEdit(QStringLiteral("10"), top);
    cxte_PostCount->setObjectName(QStringLiteral("cxte_PostCount"));
    cxte_PostCount->setFixedWidth(33);
    topLayout->addWidget(cxte_PostCount);
    sb_RefreshPosts = new QToolButton(top);
    sb_RefreshPosts->setObjectName(QStringLiteral("sb_RefreshPosts"));
    // The button takes its icon, tool tip and enabled state from the action; FormCreate later
    // makes it show the icon only.
    sb_RefreshPosts->setDefaultAction(action("act_RefreshPosts"));
    topLayout->addWidget(sb_RefreshPosts);
    topLayout->addStretch();
    leftLayout->addWidget(top);
    cxlb_Posts = new QListWidget(left);
    cxlb_Posts->setObjectName(QStringLiteral("cxlb_Posts"));
    // A custom context menu, so that createMenus can pop dxBarPopupMenu1 at the point clicked in
    // the list.
    cxlb_Posts->setContextMenuPolicy(Qt::CustomContextMenu);
    leftLayout->addWidget(cxlb_Posts);

    auto *body = new QWidget(splitter);
    body->setObjectName(QStringLiteral("pnl_Body"));
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    auto *titlePanel = new QWidget(body);
    titlePanel->setObjectName(QStringLiteral("pnl_Title"));
    titlePanel->setFixedHeight(82);
    auto *grid = new QGridLayout(titlePanel);
    QFont labelFont = font();
    labelFont.setBold(true);
    labelFont.setPointSize(10);
    // Labels are bold 10-point text at a fixed 96 pixels, so the three fields of the grid start at
    // the same column.
    auto label = [&](const QString &text) {
        auto *l = new QLabel(text, titlePanel);
        l->setFont(labelFont);
        l->setFixedWidth(96);
        return l;
    };
    cxte_ItemTitle = new QLineEdit(titlePanel);
    cxte_ItemTitle->setObjectName(QStringLiteral("cxte_ItemTitle"));
    cxlbl_Categories = label(QStringLiteral("Categories :"));
    cxlbl_Categories->setObjectName(QStringLiteral("cxlbl_Categories"));
    cxccb_Categories = new CheckComboBox(titlePanel);
    cxccb_Categories->setObjectName(QStringLiteral("cxccb_Categories"));
    // The categories label and box stay disabled until dxBarCombo_ServerChange finds a server that
    // takes categories.
    cxlbl_Categories->setEnabled(false);
    cxccb_Categories->setEnabled(false);
    cxte_Keywords = new QLineEdit(titlePanel);
    cxte_Keywords->setObjectName(QStringLiteral("cxte_Keywords"));
    grid->addWidget(label(QStringLiteral("Title :")), 0, 0);
    grid->addWidget(cxte_ItemTitle, 0, 1);
    grid->addWidget(cxlbl_Categories, 1, 0);
    grid->addWidget(cxccb_Categories, 1, 1);
    grid->addWidget(label(QStringLiteral("Tags :")), 2, 0);
    grid->addWidget(cxte_Keywords, 2, 1);
    bodyLayout->addWidget(titlePanel);

    // The page control's tabs are hidden: a stack of pages.
    cxPageControl1 = new QStackedWidget(body);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    // Each page gets a zero-margin vertical layout and is added to the stack in call order, so
    // index 0 is cxts_ProfHTML, the editor page that FormCreate and FormShow select.
    auto page = [&](const char *name) {
        auto *w = new QWidget(cxPageControl1);
        w->setObjectName(QLatin1String(name));
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        cxPageControl1->addWidget(w);
        return w;
    };
    cxts_ProfHTML = page("cxts_ProfHTML");
    cxts_SourceCode = page("cxts_SourceCode");
    cxtsPublish = page("cxtsPublish");
    cxts_ItemProperties = page("cxts_ItemProperties");
    // The item properties page is built but stays disabled.
    cxts_ItemProperties->setEnabled(false);
    cxMemo_HTMLSource = new QPlainTextEdit(cxts_SourceCode);
    cxMemo_HTMLSource->setObjectName(QStringLiteral("cxMemo_HTMLSource"));
    // The source view is read-only, does not wrap, and always shows both scroll bars.
    cxMemo_HTMLSource->setReadOnly(true);
    cxMemo_HTMLSource->setLineWrapMode(QPlainTextEdit::NoWrap);
    cxMemo_HTMLSource->setTabChangesFocus(false);
    cxMemo_HTMLSource->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cxMemo_HTMLSource->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cxMemo_HTMLSource->setFont(QFont(QStringLiteral("Courier New"), 10));
    // The text area paints with the Base role, not the widget's background.
    QPalette memoPalette = cxMemo_HTMLSource->palette();
    // Giving Base the Button colour makes the read-only source look like a panel, not an input
    // box.
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Button));
    cxMemo_HTMLSource->setPalette(memoPalette);
    cxts_SourceCode->layout()->addWidget(cxMemo_HTMLSource);
    auto *metaWebLog = new QWidget(cxtsPublish);
    metaWebLog->setObjectName(QStringLiteral("pnl_MetaWebLog"));
    auto *movableType = new QWidget(cxtsPublish);
    movableType->setObjectName(QStringLiteral("pnl_MovableType"));
    // The movable type panel is created hidden and never added to the publish page's layout; only
    // the MetaWeblog panel is.
    movableType->hide();
    cxtsPublish->layout()->addWidget(metaWebLog);
    // Stretch 1 gives the page stack all the height left below the title panel, which is fixed at
    // 82 pixels.
    bodyLayout->addWidget(cxPageControl1, 1);

    splitter->addWidget(left);
    splitter->addWidget(body);
    // When the window widens, the extra width goes to the body, and the posts list keeps its
    // width.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({137, 646});
    setCentralWidget(splitter);
}

// Fills the menu bar and the popups with the shared actions, so a change to an action shows in
// every menu and bar at once. It must run after createLayout, which makes cxlb_Posts, and before
// createBars, which needs postingMenu, fontMenu and the popups.
void Tdlg_PLRHTMLEditor::createMenus()
{
    auto add = [this](QMenu *m, std::initializer_list<const char *> names) {
        for (const char *n : names) {
            // A null or empty name stands for a separator.
            if (n == nullptr || *n == '\0')
                m->addSeparator();
            else
                m->addAction(action(n));
        }
    };
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    add(file, {"act_FileSaveToFile", "act_FileLoadFromFile", "act_FileSaveRTF", "", "act_FilePrint",
               "act_FilePreview", "", "act_FileClose"});

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    add(edit, {"act_InsertHTML", "act_Cut", "act_Copy", "act_Paste", "", "act_EditUndo", "act_EditRedo", ""});
    QMenu *format = edit->addMenu(QStringLiteral("Format"));
    add(format, {"act_Bold", "act_Italic", "act_Underline"});
    QMenu *paragraph = edit->addMenu(QStringLiteral("Paragraph"));
    QMenu *alignment = paragraph->addMenu(QStringLiteral("Alignment"));
    add(alignment, {"act_Paragraph_Align_None", "act_Paragraph_Align_Left", "act_Paragraph_Align_Center",
                    "act_Paragraph_Align_Right", "act_Paragraph_Align_Justify"});
    QMenu *bullets = paragraph->addMenu(QStringLiteral("Bullets"));
    add(bullets, {"act_Paragraph_Bullets_None", "act_Paragraph_Bullets_Bullets", "act_Paragraph_Bullets_Numbers"});
    add(paragraph, {"", "act_Paragraph_Indent_Increase", "act_Paragraph_Indent_Decrease"});
    // The Font menu is created empty; createFontMenuBoxes fills it once the font bar's boxes
    // exist.
    fontMenu = edit->addMenu(QStringLiteral("Font"));
    QMenu *html = edit->addMenu(QStringLiteral("HTML"));
    add(html, {"act_HTMLAddHyperlink", "act_HTMLAddImage", "act_HTMLAddHR"});
    QMenu *table = edit->addMenu(QStringLiteral("Table"));
    QMenu *tableInsert = table->addMenu(QStringLiteral("Insert"));
    add(tableInsert, {"act_Table_Insert_Row", "act_Table_Insert_Column", "act_Table_Insert_Cell", "",
                      "act_Table_Insert_Table"});
    QMenu *tableDelete = table->addMenu(QStringLiteral("Delete"));
    add(tableDelete, {"act_Table_Delete_Row", "act_Table_Delete_Column", "act_Table_Delete_Cells"});
    add(table, {"", "act_Table_MergeCells", "act_Table_SplitCells", "", "act_Table_Properties",
                "act_Table_ShowGridlines"});
    add(edit, {"", "act_Find"});

    // The editing commands of the Edit menu, its submenus shared.
    editingPopup = new QMenu(this);
    editingPopup->setObjectName(QStringLiteral("editingPopup"));
    add(editingPopup, {"act_Cut", "act_Copy", "act_Paste", "", "act_EditUndo", "act_EditRedo", ""});
    // The same QMenu objects become submenus here, so the popup and the Edit menu show one and the
    // same Format, Paragraph, Font, HTML and Table menus.
    for (QMenu *m : {format, paragraph, fontMenu, html, table})
        editingPopup->addMenu(m);
    add(editingPopup, {"", "act_InsertHTML", "", "act_Find"});

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    add(view, {"act_ViewEditor", "act_ViewSource"});
    // The View menu is hidden, but its actions still work by shortcut, because createActions added
    // every action to the window.
    view->menuAction()->setVisible(false);

    // postingMenu is kept so that createBars can insert the server box into it.
    QMenu *posting = postingMenu = menuBar()->addMenu(QStringLiteral("&Posting"));
    add(posting, {"act_BlogPost", "act_UploadFile", "act_PostToEmail", "", "act_RefreshPosts", "act_GetPost",
                  "act_DeletePost", "", "act_AdminBlog"});
    QMenu *configure = posting->addMenu(QStringLiteral("Configure"));
    add(configure, {"act_BlogConfigure", "act_ConfigurePelora", "act_ConfigureEmail", "act_ConfigureProxy"});

    QMenu *advertising = menuBar()->addMenu(QStringLiteral("&Advertising"));
    add(advertising, {"act_Kelvora", "", "act_Technorati"});
    QMenu *spelling = menuBar()->addMenu(QStringLiteral("&Spelling"));
    add(spelling, {"act_SpellCheck", "act_Thesaurus", "act_SpellSetup"});
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    add(help, {"act_Help", "act_FAQ", "", "act_HelpAbout"});

    dxBarPopupMenu1 = new QMenu(this);
    add(dxBarPopupMenu1, {"act_RefreshPosts", "act_GetPost", "act_DeletePost", "", "act_UploadFile"});
    // The request gives a point in the list's viewport; it is mapped to screen coordinates for
    // popup.
    connect(cxlb_Posts, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { dxBarPopupMenu1->popup(cxlb_Posts->viewport()->mapToGlobal(p)); });
    dxBarPopupMenu_Settings = new QMenu(this);
    add(dxBarPopupMenu_Settings, {"act_AdminBlog", "act_BlogConfigure", "act_ConfigurePelora",
                                  "act_ConfigureEmail", "act_ConfigureProxy", "", "act_Help", "act_FAQ"});
    dxBarPopupMenu_P = new QMenu(this);
    add(dxBarPopupMenu_P, {"act_HelpAbout", "", "act_Help", "act_FAQ"});
}

// Builds the big buttons bar, then a hidden table bar, a row break, and the font, edit and HTML
// bars. The font boxes of the Font menu are made last, because they copy the font bar's boxes.
void Tdlg_PLRHTMLEditor::createBars()
{
    bigButtonsBar = addToolBar(QStringLiteral("Big Buttons"));
    bigButtonsBar->setObjectName(QStringLiteral("bigButtonsBar"));
    bigButtonsBar->setMovable(false);
    bigButtonsBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bigButtonsBar->setIconSize(QSize(kLargeIcon, kLargeIcon));
    bigButtonsBar->addAction(action("act_BlogPost"));
    dxBarCombo_Server = new QComboBox(bigButtonsBar);
    dxBarCombo_Server->setObjectName(QStringLiteral("dxBarCombo_Server"));
    dxBarCombo_Server->setFixedWidth(100);
    dxBarCombo_Server->setEditable(false);
    bigButtonsBar->addWidget(dxBarCombo_Server);
    // The Posting menu shows the Server box too, before the administration
    // command: a second box over the same entries.
    serverMenuBox = new QComboBox;
    serverMenuBox->setObjectName(QStringLiteral("serverMenuBox"));
    serverMenuBox->setFixedWidth(100);
    // Sharing the model shows every refill of dxBarCombo_Server in both boxes; their current
    // indexes are kept in step by dxBarCombo_ServerChange and by the menu box's activated handler.
    serverMenuBox->setModel(dxBarCombo_Server->model());
    auto *serverItem = new QWidgetAction(postingMenu);
    serverItem->setDefaultWidget(serverMenuBox);
    // Inserted before act_AdminBlog, the box sits between the separator and the administration
    // command.
    postingMenu->insertAction(action("act_AdminBlog"), serverItem);
    bigButtonsBar->addAction(action("act_PostToEmail"));
    // A drop button has an arrow part (MenuButtonPopup) and drops its menu from either part.
    auto dropButton = [this](const QString &caption, const char *name, QMenu *menu, Qt::ToolButtonStyle style) {
        auto *b = new QToolButton(bigButtonsBar);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolTip(caption);
        b->setMenu(menu);
        b->setPopupMode(QToolButton::MenuButtonPopup);
        b->setToolButtonStyle(style);
        b->setIconSize(QSize(kLargeIcon, kLargeIcon));
        // A click on the button drops its menu below it, like its arrow part.
        connect(b, &QToolButton::clicked, b, [b] { b->showMenu(); });
        return b;
    };
    QToolButton *settings = dropButton(QStringLiteral("Settings"), "dxBarLargeButton_Settings",
                                       dxBarPopupMenu_Settings, Qt::ToolButtonTextUnderIcon);
    settings->setIcon(lazyThemeIcon(kSettingsButtonIcon));
    bigButtonsBar->addWidget(settings);
    bigButtonsBar->addAction(action("act_Kelvora"));
    auto *tag = new QToolButton(bigButtonsBar);
    tag->setObjectName(QStringLiteral("dxBarButton_Tag"));
    tag->setDefaultAction(action("act_Technorati"));
    tag->setText(QStringLiteral("Tag"));
    tag->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tag->setIconSize(QSize(kLargeIcon, kLargeIcon));
    // A button copies its default action's caption again at every change of
    // the action (hint, enabled state); this one keeps its own caption.
    connect(action("act_Technorati"), &QAction::changed, tag, [tag] { tag->setText(QStringLiteral("Tag")); });
    bigButtonsBar->addWidget(tag);
    bigButtonsBar->addAction(action("act_InsertHTML"));
    // The expanding spacer pushes the P button to the right end of the bar.
    auto *spacer = new QWidget(bigButtonsBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bigButtonsBar->addWidget(spacer);
    QToolButton *p = dropButton(QStringLiteral("P"), "dxBarLargeButton_P", dxBarPopupMenu_P, Qt::ToolButtonIconOnly);
    // The P button shows the window's own icon, with no caption.
    p->setIcon(windowIcon());
    bigButtonsBar->addWidget(p);

    // Unlike add in createMenus, an empty string is the only separator mark here; null names are
    // not handled.
    auto addAll = [this](QToolBar *bar, std::initializer_list<const char *> names) {
        for (const char *n : names) {
            if (*n == '\0')
                bar->addSeparator();
            else
                bar->addAction(action(n));
        }
    };
    tableBar = new QToolBar(QStringLiteral("Table bar"), this);
    tableBar->setObjectName(QStringLiteral("tableBar"));
    addAll(tableBar, {"act_Table_Insert_Row", "act_Table_Insert_Column", "", "act_Table_Delete_Row",
                      "act_Table_Delete_Column", "", "act_Table_Properties"});
    // On the big buttons' row, hidden.
    addToolBar(tableBar);
    tableBar->hide();
    // Bars added after the break start a second row, below the big buttons.
    addToolBarBreak();

    fontBar = addToolBar(QStringLiteral("Font Bar"));
    fontBar->setObjectName(QStringLiteral("fontBar"));
    fontNameBox = new QFontComboBox(fontBar);
    fontNameBox->setObjectName(QStringLiteral("fontNameBox"));
    fontNameBox->setFixedWidth(91);
    fontNameBox->setMaxVisibleItems(12);
    // fontNameBox is reached as a QFontComboBox to start at Arial, the engine's font from
    // FormCreate.
    static_cast<QFontComboBox *>(fontNameBox)->setCurrentFont(QFont(QStringLiteral("Arial")));
    fontBar->addWidget(fontNameBox);
    fontSizeBox = new QComboBox(fontBar);
    fontSizeBox->setObjectName(QStringLiteral("fontSizeBox"));
    fontSizeBox->setFixedWidth(34 + 16);
    fontSizeBox->addItems({QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14"),
                           QStringLiteral("18"), QStringLiteral("24"), QStringLiteral("36")});
    // Index 0 is size "8", the point size FormCreate gives the engine.
    fontSizeBox->setCurrentIndex(0);
    fontBar->addWidget(fontSizeBox);
    fontColorBox = new QToolButton(fontBar);
    fontColorBox->setObjectName(QStringLiteral("fontColorBox"));
    fontColorBox->setFixedWidth(57);
    // The font colour is shown by the button's style sheet background; the Font menu copies that
    // style sheet when it opens.
    fontColorBox->setStyleSheet(QStringLiteral("background-color: black"));
    fontBar->addWidget(fontColorBox);
    addAll(fontBar, {"", "act_FontSelect", "", "act_Bold", "act_Italic", "act_Underline", "",
                     "act_Paragraph_Align_Left", "act_Paragraph_Align_Center", "act_Paragraph_Align_Right", "",
                     "act_Paragraph_Bullets_Numbers", "act_Paragraph_Bullets_Bullets",
                     "act_Paragraph_Indent_Increase", "act_Paragraph_Indent_Decrease"});

    editBar = addToolBar(QStringLiteral("Edit Bar"));
    editBar->setObjectName(QStringLiteral("editBar"));
    addAll(editBar, {"act_Cut", "act_Copy", "act_Paste", "", "act_EditUndo", "act_EditRedo", "", "act_SpellCheck"});

    htmlBar = addToolBar(QStringLiteral("HTML Bar"));
    htmlBar->setObjectName(QStringLiteral("htmlBar"));
    addAll(htmlBar, {"act_HTMLAddHyperlink", "act_UploadFile", "act_HTMLAddImage", "act_HTMLAddHR"});
    // No bar can be dragged away from its place.
    for (QToolBar *bar : {bigButtonsBar, tableBar, fontBar, editBar, htmlBar})
        bar->setMovable(false);
    // The small bars show pictures only, with the caption as tool tip, so
    // that the three share their row at the design width.
    auto *closeTogether = new SmallBarStyle;
    // The style is parented to the window so it is deleted with it; setStyle does not take
    // ownership.
    closeTogether->setParent(this);
    for (QToolBar *bar : {tableBar, fontBar, editBar, htmlBar}) {
        bar->setIconSize(QSize(kSmallIcon, kSmallIcon));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // Buttons close together, as small bars are drawn elsewhere too.
        bar->setStyle(closeTogether);
    }
    createFontMenuBoxes();
}

void Tdlg_PLRHTMLEditor::createFontMenuBoxes()
{
    // The bar's list of families and its drawing of them: a second font box
    // would list the system's fonts again at every start.
    fontNameMenuBox = new QComboBox(fontMenu);
    fontNameMenuBox->setObjectName(QStringLiteral("fontNameMenuBox"));
    // The menu box is editable exactly when the bar box is, so the text copied between them
    // behaves the same in both.
    fontNameMenuBox->setEditable(fontNameBox->isEditable());
    fontNameMenuBox->setModel(fontNameBox->model());
    fontNameMenuBox->setItemDelegate(fontNameBox->itemDelegate());
    fontNameMenuBox->setMaxVisibleItems(12);
    fontSizeMenuBox = new QComboBox(fontMenu);
    fontSizeMenuBox->setObjectName(QStringLiteral("fontSizeMenuBox"));
    fontSizeMenuBox->setModel(fontSizeBox->model());
    fontColorMenuBox = new QToolButton(fontMenu);
    fontColorMenuBox->setObjectName(QStringLiteral("fontColorMenuBox"));
    fontColorMenuBox->setText(QStringLiteral("Font Color"));
    fontColorMenuBox->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    fontColorMenuBox->setIcon(lazyThemeIcon("format-text-color"));
    // Each box is wrapped in a widget action and added to the Font menu in this order: name, size,
    // colour.
    for (QWidget *box : std::initializer_list<QWidget *>{fontNameMenuBox, fontSizeMenuBox, fontColorMenuBox}) {
        auto *item = new QWidgetAction(fontMenu);
        item->setDefaultWidget(box);
        fontMenu->addAction(item);
    }
    fontMenu->addSeparator();
    fontMenu->addAction(action("act_FontSelect"));

    // Opening the menu shows the bar's boxes as they are now.
    connect(fontMenu, &QMenu::aboutToShow, this, [this] {
        // Blocked, so that copying the bar's state into the menu boxes emits none of their change
        // signals.
        const QSignalBlocker blockName(fontNameMenuBox), blockSize(fontSizeMenuBox);
        fontNameMenuBox->setCurrentText(fontNameBox->currentText());
        fontNameMenuBox->setEnabled(fontNameBox->isEnabled());
        fontSizeMenuBox->setCurrentText(fontSizeBox->currentText());
        fontSizeMenuBox->setEnabled(fontSizeBox->isEnabled());
        fontColorMenuBox->setEnabled(fontColorBox->isEnabled());
        fontColorMenuBox->setStyleSheet(fontColorBox->styleSheet());
    });
    // A pick in the menu is a pick in the bar's box.
    auto forward = [this](QComboBox *from, QComboBox *to) {
        connect(from, &QComboBox::activated, this, [this, from, to] {
            fontMenu->close();
            to->setCurrentText(from->currentText());
            emit to->activated(to->currentIndex());
        });
    };
    forward(fontNameMenuBox, fontNameBox);
    forward(fontSizeMenuBox, fontSizeBox);
    // The menu closes first, then the bar's colour button is clicked, so whatever its click
    // handler opens appears without the menu over it.
    connect(fontColorMenuBox, &QToolButton::clicked, this, [this] {
        fontMenu->close();
        fontColorBox->click();
    });
}

// Actions without an entry in kEditorActionIcons keep no icon; entries whose name matches no
// action are skipped.
void Tdlg_PLRHTMLEditor::setIcons()
{
    for (const EditorActionIcon &i : kEditorActionIcons)
        if (QAction *a = action(i.name))
            a->setIcon(lazyThemeIcon(i.icons));
}

void Tdlg_PLRHTMLEditor::FormCreate()
{
    // The engine first: its page process starts while the rest of the
    // window is built.
    DHTMLEdit = new TProfDHTMLEdit(this);
    DHTMLEdit->setObjectName(QStringLiteral("DHTMLEdit"));
    DHTMLEdit->setFont(QFont(QStringLiteral("Arial"), 8));

    // Actions first, because the layout, menus and bars look them up by name; the layout before
    // the menus (cxlb_Posts); the menus before the bars (postingMenu, fontMenu, popups).
    createActions();
    createLayout();
    createMenus();
    createBars();
    // The engine goes into the first page once the layout exists.
    cxts_ProfHTML->layout()->addWidget(DHTMLEdit);
    connect(DHTMLEdit, &TProfDHTMLEdit::created, this, [this] { guarded([this] { ProfEditorCreate(); }); });
    connect(DHTMLEdit, &TProfDHTMLEdit::newDocumentStarted, this,
            [this] { guarded([this] { ProfEditorNewDocument(); }); });
    DHTMLEdit->Timeout = 5;

    setIcons();
    // Set after setIcons, so the refresh button shows only the icon it got from act_RefreshPosts.
    sb_RefreshPosts->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The window's keys go to the window even while the document has the
    // focus; the engine would take many of them as line-editing keys.
    QList<QKeySequence> keys;
    // Every shortcut of every action is collected, including the several sequences an action may
    // have.
    for (const QAction *a : std::as_const(m_actionList))
        keys += a->shortcuts();
    DHTMLEdit->setWindowShortcuts(keys);
    // A right-click in the document shows the editing popup at the screen point that the component
    // reports.
    connect(DHTMLEdit, &TProfDHTMLEdit::contextMenuRequested, this,
            [this](const QPoint &globalPos) { editingPopup->popup(globalPos); });
    connect(DHTMLEdit, &TProfDHTMLEdit::documentRestored, this, [] {
        messageDlg(MsgKind::Warning, "The editor's page process stopped unexpectedly. The document was put back "
                                     "as it was last read from it; the latest changes may be missing.");
    });
    // Index 0 shows the editor page.
    cxPageControl1->setCurrentIndex(0);
    m_fileFilter = QStringLiteral("HTML Files (*.htm *.html)");

    bind("act_BlogPost", &Tdlg_PLRHTMLEditor::act_BlogPostExecute);
    bind("act_BlogConfigure", &Tdlg_PLRHTMLEditor::act_BlogConfigureExecute);
    bind("act_ConfigurePelora", &Tdlg_PLRHTMLEditor::act_ConfigurePeloraExecute);
    bind("act_ConfigureEmail", &Tdlg_PLRHTMLEditor::act_ConfigureEmailExecute);
    bind("act_ConfigureProxy", &Tdlg_PLRHTMLEditor::act_ConfigureProxyExecute);
    bind("act_Help", &Tdlg_PLRHTMLEditor::act_HelpExecute);
    bind("act_FAQ", &Tdlg_PLRHTMLEditor::act_FAQExecute);
    bind("act_HelpAbout", &Tdlg_PLRHTMLEditor::act_HelpAboutExecute);
    // Only a pick by the user; the refill runs the change handler itself, once.
    connect(dxBarCombo_Server, &QComboBox::activated, this, [this] { guarded([this] { dxBarCombo_ServerChange(); }); });
    // The menu box's pick is copied to the toolbar box and the change handler runs;
    // setCurrentIndex made by code emits no activated, so the handler runs only once.
    connect(serverMenuBox, &QComboBox::activated, this, [this](int index) {
        guarded([this, index] {
            dxBarCombo_Server->setCurrentIndex(index);
            dxBarCombo_ServerChange();
        });
    });
    // Categories are fetched only when their popup first opens, through
    // cxCheckComboBox1PropertiesInitPopup.
    connect(cxccb_Categories, &CheckComboBox::initPopup, this,
            [this] { guarded([this] { cxCheckComboBox1PropertiesInitPopup(); }); });

    // The command sets of the other menus bind their own actions.
    bindEditingCommands(*this);
    bindFileCommands(*this);
    bindSpellingCommands(*this);
    bindInsertionCommands(*this);
    bindTableCommands(*this);
    bindMailCommands(*this);
    bindServerCommands(*this);
    FillActionHints(m_actionList);
    // The document is cleared as ClearDocument() does, without waiting for
    // the engine: the component starts with an empty document of its own,
    // and the window can paint while the engine starts. A post given before
    // the engine is ready is loaded by its created event, once.
    CurrentFileName.clear();
    // Marking the empty document as loaded makes the created event skip loading it.
    InitialHTML.clear();
    m_initialLoaded = true;
}

// Resets the same three pieces of state as the end of FormCreate, then empties the engine's
// document.
void Tdlg_PLRHTMLEditor::ClearDocument()
{
    CurrentFileName.clear();
    InitialHTML.clear();
    m_initialLoaded = true;
    DHTMLEdit->setDocumentHtml({});
}

void Tdlg_PLRHTMLEditor::ProfEditorCreate()
{
    // The component reports its first document from the event loop; when a
    // new document has shown InitialHTML since, loading it again would only
    // cost time (a large post twice at start-up).
    if (m_initialLoaded)
        return;
    // m_initialLoaded is false only after EditPost, when presetDocumentHtml did not take the post;
    // the post is then loaded here through ProfEditorNewDocument.
    ProfEditorNewDocument();
}

void Tdlg_PLRHTMLEditor::ProfEditorNewDocument()
{
    // A new document is no post on the server yet.
    SetCurrentPostID({});
    // Marked before loading, so a created event arriving later does not load InitialHTML a second
    // time.
    m_initialLoaded = true;
    DHTMLEdit->setDocumentHtml(InitialHTML);
    // A freshly loaded post counts as unchanged, so closing it untouched asks no question in
    // closeEvent.
    DHTMLEdit->setModified(false);
}

// Always answers true. title and html are read but left unchanged; the post's HTML is kept in
// InitialHTML until the engine shows it.
bool Tdlg_PLRHTMLEditor::EditPost(std::string &title, std::string &html)
{
    setWindowTitle(QStringLiteral("Pelora Editor"));
    // setText also clears the line edit's modified flag, so the given title does not count as a
    // change in postChanged.
    cxte_ItemTitle->setText(cp1252::toUnicode(title));
    cxte_Keywords->clear();
    InitialHTML = html;
    SetCurrentPostID({});
    // While the engine starts, the post becomes its first document: loaded
    // once, and the window never waits for it.
    m_initialLoaded = DHTMLEdit->presetDocumentHtml(InitialHTML);
    DHTMLEdit->newDocument();
    // In this mode the window has no save-and-close command.
    action("act_FileSaveAndClose")->setVisible(false);
    return true;
}

// Returns early when the ID matches the current one by rtl::sameText. An empty ID makes the
// caption "Post", any other "Edit Post", and the tool tip and status tip follow it: once
// PublishContent gives back a new ID, the button reads "Edit Post", and a change of server sets it
// back to "Post".
void Tdlg_PLRHTMLEditor::SetCurrentPostID(const std::string &id)
{
    if (rtl::sameText(id, m_currentPostID))
        return;
    m_currentPostID = id;
    QAction *post = action("act_BlogPost");
    post->setText(id.empty() ? QStringLiteral("Post") : QStringLiteral("Edit Post"));
    post->setToolTip(post->text());
    post->setStatusTip(post->text());
}

void Tdlg_PLRHTMLEditor::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Once, on the first show the program asked for: restoring a minimised
    // window must not reset the Server box and the current post.
    if (event->spontaneous() || m_shown)
        return;
    // m_shown is set before FormShow runs, so a show event raised during it does not run it again.
    m_shown = true;
    guarded([this] { FormShow(); });
}

// RefreshServerCombo also runs dxBarCombo_ServerChange, so the server box, categories and post ID
// are reset at the first show.
void Tdlg_PLRHTMLEditor::FormShow()
{
    RefreshServerCombo();
    ViewMode = 0;
    cxPageControl1->setCurrentIndex(0);
    // The user starts typing into the post.
    DHTMLEdit->focusDocument();
}

// The title and tag boxes count as changed only after typing by the user, because setText clears
// their modified flags.
bool Tdlg_PLRHTMLEditor::postChanged() const
{
    if (cxte_ItemTitle->isModified() || cxte_Keywords->isModified())
        return true;
    try {
        return DHTMLEdit->isModified();
    } catch (const EditingError &) {
        // The page cannot say: better to ask once too often than to lose a post.
        return true;
    }
}

// close starts true: the window stays open only when changes exist and the user answers No.
void Tdlg_PLRHTMLEditor::closeEvent(QCloseEvent *event)
{
    bool close = true;
    guarded([&] {
        if (postChanged())
            close = messageDlg(MsgKind::Confirmation, "The post has been changed. Discard the changes and close?",
                               MbYes | MbNo)
                    == MsgResult::Yes;
    });
    if (close)
        event->accept();
    else
        event->ignore();
}

// The fill runs with the box's signals blocked; the change handler then runs once, even when there
// is no manager.
void Tdlg_PLRHTMLEditor::RefreshServerCombo()
{
    if (PLRBlogManager) {
        const QSignalBlocker block(dxBarCombo_Server);
        PLRBlogManager->FillPublisherCombo(dxBarCombo_Server);
    }
    dxBarCombo_ServerChange();
}

void Tdlg_PLRHTMLEditor::ClearPostsList() { cxlb_Posts->clear(); }

// Gives the item data of the current entry as the publisher number, or -1 when the box has no
// current entry.
int Tdlg_PLRHTMLEditor::selectedPublisher() const
{
    const int i = dxBarCombo_Server->currentIndex();
    return i < 0 ? -1 : dxBarCombo_Server->itemData(i).toInt();
}

// Makes the window fit the selected server. With NewPostAPI 2 and CategoryAPI 3, the title, tags
// and categories are enabled; with NewPostAPI 1 only the title and tags are; when there is no
// manager, or SelectPublisher fails, all stay off. The admin command needs a BlogAdminURL, and
// refreshing posts needs a RecentPostsAPI above 0.
void Tdlg_PLRHTMLEditor::dxBarCombo_ServerChange()
{
    {
        // Blocked, so that keeping the menu box in step emits nothing from it.
        const QSignalBlocker block(serverMenuBox);
        serverMenuBox->setCurrentIndex(dxBarCombo_Server->currentIndex());
    }
    cxccb_Categories->clearItems();
    ClearPostsList();
    SetCurrentPostID({});
    const int publisher = selectedPublisher();
    bool title = false, categories = false, admin = false, refresh = false;
    if (PLRBlogManager && PLRBlogManager->SelectPublisher(publisher)) {
        const TSupportedAPI c = PLRBlogManager->SupportedAPI;
        const int post = TPLRBlogManager::NewPostAPI(c);
        const int category = TPLRBlogManager::CategoryAPI(c);
        title = post > 0;
        categories = (post == 2 || post == 3) && (category == 2 || category == 3);
        admin = !PLRBlogManager->BlogAdminURL.empty();
        refresh = TPLRBlogManager::RecentPostsAPI(c) > 0;
    }
    cxte_ItemTitle->setEnabled(title);
    cxccb_Categories->setEnabled(categories);
    action("act_AdminBlog")->setEnabled(admin);
    action("act_RefreshPosts")->setEnabled(refresh);
    cxte_Keywords->setEnabled(cxte_ItemTitle->isEnabled());
    cxlbl_Categories->setEnabled(cxccb_Categories->isEnabled());
    emit serverChanged();
}

// Fetches the categories only while the box is empty and a manager exists; a failed fetch
// refreshes the server box when it has no entries.
void Tdlg_PLRHTMLEditor::cxCheckComboBox1PropertiesInitPopup()
{
    if (cxccb_Categories->itemCount() > 0 || !PLRBlogManager)
        return;
    const int publisher = selectedPublisher();
    CategoryList list;
    {
        const WaitCursor wait;
        if (!PLRBlogManager->GetCategoryNames(&list, publisher)) {
            if (dxBarCombo_Server->count() == 0)
                RefreshServerCombo();
            return;
        }
    }
    // A stable sort by rtl::compareText keeps names that compare equal in the server's order.
    std::stable_sort(list.begin(), list.end(), [](const CategoryEntry &a, const CategoryEntry &b) {
        return rtl::compareText(a.name, b.name) < 0;
    });
    const auto main = std::find_if(list.begin(), list.end(),
                                   [](const CategoryEntry &e) { return rtl::sameText(e.name, "Main Page"); });
    // Moves "Main Page" to the front and keeps the rest in order: [Art, Main Page, News] becomes
    // [Main Page, Art, News].
    if (main != list.end())
        std::rotate(list.begin(), main, main + 1);
    // Names of the MetaWeblog family come without ids (0): their tag is -1.
    for (const CategoryEntry &e : list)
        if (!e.name.empty())
            cxccb_Categories->addCheckItem(cp1252::toUnicode(e.name), e.id == 0 ? -1 : e.id);
}

void Tdlg_PLRHTMLEditor::act_BlogPostExecute()
{
    // What is published is the body as the engine serialises it; taking the
    // body out of the whole document text would let a <body> with attributes
    // publish the head too.
    std::string h = DHTMLEdit->bodyHtml();
    // A body whose HtmlToText result trims to nothing is not published.
    if (rtl::trim(HtmlToText(h)).empty()) {
        showMessage("Content is Empty.  Nothing to Publish.");
        return;
    }
    // The title is part of the post: a character the code page lacks goes
    // out as its reference, like those of the body.
    std::string t = cp1252::fromUnicode(cxte_ItemTitle->text());
    // An empty title, or one equal to DefaultItemTitle, is asked for; cancelling stops publishing,
    // and the answer is written back into the title box.
    if (t.empty() || rtl::sameText(t, DefaultItemTitle)) {
        if (!inputQuery("Post Title", "Please provide a title for this post :", t))
            return;
        cxte_ItemTitle->setText(cp1252::toUnicode(t));
    }
    // Runs after the title is settled, because the placeholder text is built from it.
    FillAdPlaceholders(h, t);
    const int publisher = selectedPublisher();
    // The optional stays empty unless at least one category is checked, so the manager gets
    // nullptr rather than an empty list.
    std::optional<CategoryList> categories;
    for (int i = 0; i < cxccb_Categories->itemCount(); ++i) {
        if (!cxccb_Categories->isChecked(i))
            continue;
        if (!categories)
            categories.emplace();
        categories->push_back({cp1252::fromUnicode(cxccb_Categories->itemCaption(i)), cxccb_Categories->itemTag(i)});
    }
    // Without a manager nothing is sent, though the placeholders are already filled in h.
    if (!PLRBlogManager)
        return;
    const CategoryList *cats = categories ? &*categories : nullptr;
    // The tags go out as the post's keywords, so an update keeps them and
    // a new post gets them.
    const std::string keywords = cp1252::fromUnicode(cxte_Keywords->text());
    const WaitCursor wait;
    bool ok;
    // An empty post ID means a new post; otherwise the post with that ID is updated.
    if (m_currentPostID.empty()) {
        std::string newPostId;
        ok = PLRBlogManager->PublishContent(t, h, cats, keywords, publisher, &newPostId);
        // From now on this document is that post: Post again updates it
        // instead of creating a duplicate.
        if (ok && !newPostId.empty())
            SetCurrentPostID(newPostId);
    } else {
        ok = PLRBlogManager->UpdateContent(m_currentPostID, t, h, cats, keywords, publisher);
    }
    // The manager has asked for a publisher to be configured: show what exists now.
    if (!ok && dxBarCombo_Server->count() == 0)
        RefreshServerCombo();
}

// Fills the two placeholders in html. Keywords come from the tags box, or from the title when it
// is empty, and pass through KelvoraKeywords. The GUID text is up to 30 characters of the title
// from rtl::copy, a space, and m_clock's time as "(MM/dd/yy HH:mm:ss)", URL-encoded; both
// replacements use rtl::replaceAll with true.
void Tdlg_PLRHTMLEditor::FillAdPlaceholders(std::string &html, const std::string &title) const
{
    std::string k = cp1252::fromUnicode(cxte_Keywords->text());
    if (k.empty())
        k = title;
    k = KelvoraKeywords(k);
    html = rtl::replaceAll(html, "*__KelvoraKeywords__*", k, true);

    const QDateTime now = m_clock();
    std::string g = rtl::copy(title, 1, 30) + " "
                    + cp1252::fromUnicode(now.toString(QStringLiteral("(MM/dd/yy HH:mm:ss)")));
    g = URLEncode(g);
    html = rtl::replaceAll(html, "*__KelvoraGUID__*", g, true);
}

// PeloraWebSite followed by the given path, for example "/faq.html".
std::string Tdlg_PLRHTMLEditor::HelpPageURL(const char *path) { return std::string(PeloraWebSite) + path; }

// The server box is refilled even without a manager, so that it shows the publishers that exist
// now.
void Tdlg_PLRHTMLEditor::act_BlogConfigureExecute()
{
    if (PLRBlogManager)
        PLRBlogManager->ConfigurePublishers();
    RefreshServerCombo();
}

void Tdlg_PLRHTMLEditor::act_ConfigurePeloraExecute()
{
    // The Pelora command opens Configure(0) and the e-mail command Configure(1); both do nothing
    // without PlrINI.
    if (PlrINI)
        PlrINI->Configure(0);
}

void Tdlg_PLRHTMLEditor::act_ConfigureEmailExecute()
{
    if (PlrINI)
        PlrINI->Configure(1);
}

void Tdlg_PLRHTMLEditor::act_ConfigureProxyExecute()
{
    if (PLRBlogManager)
        PLRBlogManager->ConfigureProxy();
}

// The help and FAQ pages are opened by ShellOpen at HelpPageURL.
void Tdlg_PLRHTMLEditor::act_HelpExecute() { ShellOpen(HelpPageURL("/user_guide.html")); }

void Tdlg_PLRHTMLEditor::act_FAQExecute() { ShellOpen(HelpPageURL("/faq.html")); }

void Tdlg_PLRHTMLEditor::act_HelpAboutExecute() { ShowAboutBox(); }
