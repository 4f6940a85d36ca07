#include "shell/editor/EditorWindow.h"

#include "foundation/ui/ConfigureDialog.h"
#include "foundation/HtmlText.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Schema.h"
#include "foundation/UrlHelpers.h"
#include "foundation/Constants.h"
#include "foundation/ui/AboutBox.h"
#include "foundation/ui/UiHelpers.h"
#include "platform/widgets/MessageService.h"
#include "platform/text/StringUtils.h"
#include "platform/editing/HtmlEditor.h"
#include "store_publishing/blog/BlogManager.h"
#include "store_publishing/ui/BlogNoticeBoxes.h"
#include "platform/widgets/CheckComboBox.h"
#include "platform/text/Cp1252.h"
#include "platform/widgets/ErrorHandling.h"
#include "shell/editor/EditorActions.h"
#include "shell/editor/EditorWindowIcons.h"
#include "shell/editor/EditorServerCommands.h"
#include "shell/editor/ServerText.h"
#include "shell/editor/ServiceLinks.h"
#include "shell/dropwindow/Startup.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QIntValidator>
#include <QKeyEvent>
#include <QScreen>
#include <QPainter>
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
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace {

// The style of the small bars: the application's, with the buttons close
// together and no margin around them. A style sheet draws the same, but then
// every button of the bars is polished and drawn through the style sheet
// engine: some 15 ms more for the GUI thread at start-up, while the engine
// needs it too.
class SmallBarStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_ToolBarItemSpacing || metric == PM_ToolBarItemMargin || metric == PM_ToolBarFrameWidth)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// The style of the bars' buttons: the application's, with a frame in the
// highlight colour around the button that has the keyboard focus (some
// styles draw none, or only after a Tab press).
class FocusMarkStyle : public QProxyStyle
{
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control != CC_ToolButton || !(option->state & State_HasFocus))
            return;
        painter->save();
        painter->setPen(QPen(option->palette.color(QPalette::Highlight), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option->rect).adjusted(1, 1, -1, -1));
        painter->restore();
    }
};

// Closes every open menu: a pick in a box of a submenu ends the whole menu,
// as a command picked there does.
void closeOpenMenus()
{
    for (int i = 0; i < 16; ++i) {
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        popup->close();
    }
}

// A font name box shows the start of the name, not its end.
void showNameStart(QComboBox *box)
{
    if (QLineEdit *e = box->lineEdit())
        e->setCursorPosition(0);
}

constexpr int kSmallIcon = 16;
constexpr int kLargeIcon = 32;

// The commands of the small bars, in their order ("" a separator).
constexpr const char *kTableBarCommands[] = {"insertRow", "insertColumn",   "", "deleteRow", "deleteColumn",
                                             "",          "tableProperties"};
constexpr const char *kFontBarCommands[] = {"",
                                            "selectFont",
                                            "",
                                            "bold",
                                            "italic",
                                            "underline",
                                            "",
                                            "alignLeft",
                                            "alignCenter",
                                            "alignRight",
                                            "",
                                            "numberedList",
                                            "bulletList",
                                            "increaseIndent",
                                            "decreaseIndent"};
constexpr const char *kEditBarCommands[] = {"cut", "copy", "paste", "", "undo", "redo", "", "spellCheck"};
constexpr const char *kHtmlBarCommands[] = {"addHyperlink", "uploadFile", "addImage", "addHorizontalRule"};

// The commands of the big buttons that show a picture of the theme.
constexpr const char *kBigButtonCommands[] = {"publishPost", "postToEmail", "configureAdvertising",
                                              "insertTechnoratiTags", "insertHtml"};

// The fonts the window gives its parts: the HTML source, the editing
// component, the font box's first choice.
const FontChoice kSourceFont{"Courier New", 10};
const FontChoice kComponentFont{"Arial", 8};
const FontChoice kFontBoxFont{"Arial", -1};

QFont fontOf(const FontChoice &choice)
{
    return QFont(QLatin1String(choice.family), choice.pointSize);
}

const char *commandPicture(const char *command)
{
    for (const EditorActionIcon &i : kEditorActionIcons)
        if (std::strcmp(i.name, command) == 0)
            return i.icons;
    return nullptr;
}

} // namespace

EditorWindow::EditorWindow(QWidget *parent)
    : EditorWindow(nullptr, parent)
{}

EditorWindow::EditorWindow(HtmlEditor *editor, QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("EditorWindow"));
    setWindowTitle(QStringLiteral("HTML Editor"));
    useIconTheme();
    setWindowIcon(applicationIcon());
    // A size that suits the screen: three quarters of what it offers, at
    // least 800 by 600 where it has room for that.
    const QSize available = screen()->availableGeometry().size();
    resize(
        QSize(available.width() * 3 / 4, available.height() * 3 / 4).expandedTo(QSize(800, 600)).boundedTo(available));

    // The engine first: its page process starts while the rest of the
    // window is built.
    createEditingComponent(editor);
    createActions();
    createLayout();
    createMenus();
    createBars();
    setIcons();
    m_refreshPostsButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    createFocusKeys();
    connectEditingComponent();
    m_pages->setCurrentIndex(0);
    m_fileFilter = QStringLiteral("HTML Files (*.htm *.html)");
    bindCommands();
    // The window starts with no post, as clearDocument() leaves it, without
    // waiting for the engine: the component starts with an empty document of
    // its own, and the window can paint while the engine starts. A post given
    // before the engine is ready is loaded by its created event, once.
    m_initialLoaded = true;
}

EditorWindow::~EditorWindow()
{
    if (!m_htmlEditor)
        return;
    // Nothing of the component may reach the window while it goes.
    m_htmlEditor->disconnect(this);
    if (m_htmlEditor->isBusy()) {
        m_htmlEditor->stopLoading();
        delay(100);
    }
    delete m_htmlEditor;
    m_htmlEditor = nullptr;
}

QAction *EditorWindow::action(const char *name) const
{
    return m_actions.value(QLatin1String(name));
}

void EditorWindow::createActions()
{
    QHash<QString, QActionGroup *> groups;
    for (const EditorActionSpec &spec : kEditorActions) {
        auto *a = new QAction(QString::fromLatin1(spec.caption), this);
        a->setObjectName(QLatin1String(spec.name));
        if (*spec.hint) {
            a->setToolTip(QString::fromLatin1(spec.hint));
            a->setStatusTip(QString::fromLatin1(spec.hint));
        }
        if (*spec.shortcut)
            a->setShortcuts(
                QKeySequence::listFromString(QString::fromLatin1(spec.shortcut), QKeySequence::PortableText));
        a->setCheckable(spec.checkable);
        a->setEnabled(spec.enabled);
        if (*spec.group) {
            QActionGroup *&g = groups[QLatin1String(spec.group)];
            if (!g)
                g = new QActionGroup(this);
            g->addAction(a);
        }
        m_actions.insert(a->objectName(), a);
        m_actionList << a;
        addAction(a); // shortcuts work wherever the focus is in the window
    }
}

void EditorWindow::bind(const char *name, void (EditorWindow::*handler)())
{
    connect(action(name), &QAction::triggered, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
}

void EditorWindow::createLayout()
{
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("postsSplitter"));

    auto *left = new QWidget(splitter);
    left->setObjectName(QStringLiteral("leftSide"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QWidget(left);
    top->setObjectName(QStringLiteral("topPanel"));
    top->setFixedHeight(29);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(4, 2, 4, 2);
    topLayout->addWidget(new QLabel(QStringLiteral("Posts:"), top));
    m_postCountEdit = new QLineEdit(QStringLiteral("10"), top);
    m_postCountEdit->setObjectName(QStringLiteral("postCountEdit"));
    m_postCountEdit->setFixedWidth(33);
    // A count of posts: digits only.
    m_postCountEdit->setValidator(new QIntValidator(1, 999, m_postCountEdit));
    topLayout->addWidget(m_postCountEdit);
    m_refreshPostsButton = new QToolButton(top);
    m_refreshPostsButton->setObjectName(QStringLiteral("refreshPostsButton"));
    m_refreshPostsButton->setDefaultAction(action("refreshPosts"));
    m_refreshPostsButton->setIconSize(QSize(kSmallIcon, kSmallIcon));
    topLayout->addWidget(m_refreshPostsButton);
    topLayout->addStretch();
    leftLayout->addWidget(top);
    m_postsList = new QListWidget(left);
    m_postsList->setObjectName(QStringLiteral("postsList"));
    m_postsList->setContextMenuPolicy(Qt::CustomContextMenu);
    leftLayout->addWidget(m_postsList);

    auto *body = new QWidget(splitter);
    body->setObjectName(QStringLiteral("body"));
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    auto *titlePanel = new QWidget(body);
    titlePanel->setObjectName(QStringLiteral("titlePanel"));
    titlePanel->setFixedHeight(82);
    auto *grid = new QGridLayout(titlePanel);
    QFont labelFont = font();
    labelFont.setBold(true);
    labelFont.setPointSize(10);
    auto label = [&](const QString &text) {
        auto *l = new QLabel(text, titlePanel);
        l->setFont(labelFont);
        l->setFixedWidth(96);
        return l;
    };
    m_titleEdit = new QLineEdit(titlePanel);
    m_titleEdit->setObjectName(QStringLiteral("titleEdit"));
    m_categoriesLabel = label(QStringLiteral("Categories :"));
    m_categoriesLabel->setObjectName(QStringLiteral("categoriesLabel"));
    m_categoriesBox = new CheckComboBox(titlePanel);
    m_categoriesBox->setObjectName(QStringLiteral("categoriesBox"));
    m_categoriesLabel->setEnabled(false);
    m_categoriesBox->setEnabled(false);
    m_tagsEdit = new QLineEdit(titlePanel);
    m_tagsEdit->setObjectName(QStringLiteral("tagsEdit"));
    grid->addWidget(label(QStringLiteral("Title :")), 0, 0);
    grid->addWidget(m_titleEdit, 0, 1);
    grid->addWidget(m_categoriesLabel, 1, 0);
    grid->addWidget(m_categoriesBox, 1, 1);
    grid->addWidget(label(QStringLiteral("Tags :")), 2, 0);
    grid->addWidget(m_tagsEdit, 2, 1);
    bodyLayout->addWidget(titlePanel);
    connect(m_titleEdit, &QLineEdit::textChanged, this, &EditorWindow::showPostInTitle);
    connect(m_tagsEdit, &QLineEdit::textChanged, this, &EditorWindow::showPostInTitle);

    // The page control's tabs are hidden: a stack of pages.
    m_pages = new QStackedWidget(body);
    m_pages->setObjectName(QStringLiteral("pages"));
    auto page = [&](const char *name) {
        auto *w = new QWidget(m_pages);
        w->setObjectName(QLatin1String(name));
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        m_pages->addWidget(w);
        return w;
    };
    m_editorPage = page("editorPage");
    m_sourcePage = page("sourcePage");
    m_publishPage = page("publishPage");
    m_itemPropertiesPage = page("itemPropertiesPage");
    m_itemPropertiesPage->setEnabled(false);
    m_sourceEdit = new QPlainTextEdit(m_sourcePage);
    m_sourceEdit->setObjectName(QStringLiteral("sourceEdit"));
    m_sourceEdit->setReadOnly(true);
    m_sourceEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_sourceEdit->setTabChangesFocus(false);
    m_sourceEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_sourceEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_sourceEdit->setFont(fontOf(kSourceFont));
    // The text area paints with the Base role, not the widget's background.
    QPalette sourcePalette = m_sourceEdit->palette();
    sourcePalette.setColor(QPalette::Base, sourcePalette.color(QPalette::Button));
    m_sourceEdit->setPalette(sourcePalette);
    m_sourcePage->layout()->addWidget(m_sourceEdit);
    auto *metaWebLog = new QWidget(m_publishPage);
    metaWebLog->setObjectName(QStringLiteral("metaWeblogPanel"));
    auto *movableType = new QWidget(m_publishPage);
    movableType->setObjectName(QStringLiteral("movableTypePanel"));
    movableType->hide();
    m_publishPage->layout()->addWidget(metaWebLog);
    bodyLayout->addWidget(m_pages, 1);

    splitter->addWidget(left);
    splitter->addWidget(body);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({137, 646});
    setCentralWidget(splitter);
}

void EditorWindow::createMenus()
{
    auto add = [this](QMenu *m, std::initializer_list<const char *> names) {
        for (const char *n : names) {
            if (n == nullptr || *n == '\0')
                m->addSeparator();
            else
                m->addAction(action(n));
        }
    };
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    add(file, {"saveToFile", "loadFromFile", "saveAsRtf", "", "print", "printPreview", "", "closePost"});

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    add(edit, {"insertHtml", "cut", "copy", "paste", "", "undo", "redo", ""});
    QMenu *format = edit->addMenu(QStringLiteral("F&ormat"));
    add(format, {"bold", "italic", "underline"});
    QMenu *paragraph = edit->addMenu(QStringLiteral("&Paragraph"));
    QMenu *alignment = paragraph->addMenu(QStringLiteral("&Alignment"));
    add(alignment, {"alignNone", "alignLeft", "alignCenter", "alignRight", "alignJustify"});
    QMenu *bullets = paragraph->addMenu(QStringLiteral("&Bullets"));
    add(bullets, {"noList", "bulletList", "numberedList"});
    add(paragraph, {"", "increaseIndent", "decreaseIndent"});
    m_fontMenu = edit->addMenu(QStringLiteral("&Font"));
    m_fontMenu->setObjectName(QStringLiteral("fontMenu"));
    QMenu *html = edit->addMenu(QStringLiteral("&HTML"));
    add(html, {"addHyperlink", "addImage", "addHorizontalRule"});
    QMenu *table = edit->addMenu(QStringLiteral("&Table"));
    QMenu *tableInsert = table->addMenu(QStringLiteral("&Insert"));
    add(tableInsert, {"insertRow", "insertColumn", "insertCell", "", "insertTable"});
    QMenu *tableDelete = table->addMenu(QStringLiteral("&Delete"));
    add(tableDelete, {"deleteRow", "deleteColumn", "deleteCells"});
    add(table, {"", "mergeCells", "splitCells", "", "tableProperties", "showGridlines"});
    add(edit, {"", "find"});

    // The editing commands of the Edit menu, its submenus shared.
    m_editingPopup = new QMenu(this);
    m_editingPopup->setObjectName(QStringLiteral("editingPopup"));
    add(m_editingPopup, {"cut", "copy", "paste", "", "undo", "redo", ""});
    for (QMenu *m : {format, paragraph, m_fontMenu, html, table})
        m_editingPopup->addMenu(m);
    add(m_editingPopup, {"", "insertHtml", "", "find"});

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    add(view, {"viewEditor", "viewSource"});
    view->menuAction()->setVisible(false);

    QMenu *posting = m_postingMenu = menuBar()->addMenu(QStringLiteral("&Posting"));
    m_postingMenu->setObjectName(QStringLiteral("postingMenu"));
    add(posting, {"publishPost", "uploadFile", "postToEmail", "", "refreshPosts", "getPost", "deletePost", "",
                  "administerBlog"});
    QMenu *configure = posting->addMenu(QStringLiteral("&Configure"));
    add(configure, {"configurePublishers", "configureProgram", "configureEmail", "configureProxy"});

    QMenu *advertising = menuBar()->addMenu(QStringLiteral("&Advertising"));
    add(advertising, {"configureAdvertising", "", "insertTechnoratiTags"});
    QMenu *spelling = menuBar()->addMenu(QStringLiteral("&Spelling"));
    add(spelling, {"spellCheck", "thesaurus", "spellSetup"});
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    add(help, {"showHelp", "showFaq", "", "showAbout"});

    m_postsPopup = new QMenu(this);
    m_postsPopup->setObjectName(QStringLiteral("postsPopup"));
    add(m_postsPopup, {"refreshPosts", "getPost", "deletePost", "", "uploadFile"});
    connect(m_postsList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_postsPopup->popup(m_postsList->viewport()->mapToGlobal(p)); });
    m_settingsMenu = new QMenu(this);
    m_settingsMenu->setObjectName(QStringLiteral("settingsMenu"));
    add(m_settingsMenu, {"administerBlog", "configurePublishers", "configureProgram", "configureEmail",
                         "configureProxy", "", "showHelp", "showFaq"});
    m_advertisingMenu = new QMenu(this);
    m_advertisingMenu->setObjectName(QStringLiteral("advertisingMenu"));
    add(m_advertisingMenu, {"showAbout", "", "showHelp", "showFaq"});
}

void EditorWindow::createBars()
{
    m_bigButtonsBar = addToolBar(QStringLiteral("Big Buttons"));
    m_bigButtonsBar->setObjectName(QStringLiteral("bigButtonsBar"));
    m_bigButtonsBar->setMovable(false);
    m_bigButtonsBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_bigButtonsBar->setIconSize(QSize(kLargeIcon, kLargeIcon));
    m_bigButtonsBar->addAction(action("publishPost"));
    m_serverBox = new QComboBox(m_bigButtonsBar);
    m_serverBox->setObjectName(QStringLiteral("serverBox"));
    m_serverBox->setFixedWidth(100);
    m_serverBox->setEditable(false);
    m_bigButtonsBar->addWidget(m_serverBox);
    // The Posting menu shows the Server box too, before the administration
    // command: a second box over the same entries.
    m_serverMenuBox = new QComboBox;
    m_serverMenuBox->setObjectName(QStringLiteral("serverMenuBox"));
    m_serverMenuBox->setFixedWidth(100);
    m_serverMenuBox->setModel(m_serverBox->model());
    auto *serverItem = new QWidgetAction(m_postingMenu);
    serverItem->setDefaultWidget(m_serverMenuBox);
    m_postingMenu->insertAction(action("administerBlog"), serverItem);
    m_bigButtonsBar->addAction(action("postToEmail"));
    auto dropButton = [this](const QString &caption, const char *name, QMenu *menu, Qt::ToolButtonStyle style) {
        auto *b = new QToolButton(m_bigButtonsBar);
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
    QToolButton *settings = dropButton(QStringLiteral("Settings"), "settingsButton", m_settingsMenu,
                                       Qt::ToolButtonTextUnderIcon);
    settings->setIcon(lazyThemeIcon(kSettingsButtonIcon));
    m_bigButtonsBar->addWidget(settings);
    m_bigButtonsBar->addAction(action("configureAdvertising"));
    auto *tag = new QToolButton(m_bigButtonsBar);
    tag->setObjectName(QStringLiteral("tagButton"));
    tag->setDefaultAction(action("insertTechnoratiTags"));
    tag->setText(QStringLiteral("Tag"));
    tag->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tag->setIconSize(QSize(kLargeIcon, kLargeIcon));
    // A button copies its default action's caption again at every change of
    // the action (hint, enabled state); this one keeps its own caption.
    connect(action("insertTechnoratiTags"), &QAction::changed, tag, [tag] { tag->setText(QStringLiteral("Tag")); });
    m_bigButtonsBar->addWidget(tag);
    m_bigButtonsBar->addAction(action("insertHtml"));
    auto *spacer = new QWidget(m_bigButtonsBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_bigButtonsBar->addWidget(spacer);
    QToolButton *p = dropButton(QStringLiteral("P"), "advertisingButton", m_advertisingMenu, Qt::ToolButtonIconOnly);
    p->setIcon(windowIcon());
    m_bigButtonsBar->addWidget(p);

    auto addAll = [this](QToolBar *bar, const auto &names) {
        for (const char *n : names) {
            if (*n == '\0')
                bar->addSeparator();
            else
                bar->addAction(action(n));
        }
    };
    m_tableBar = new QToolBar(QStringLiteral("Table bar"), this);
    m_tableBar->setObjectName(QStringLiteral("tableBar"));
    addAll(m_tableBar, kTableBarCommands);
    // On the big buttons' row, hidden.
    addToolBar(m_tableBar);
    m_tableBar->hide();
    addToolBarBreak();

    m_fontBar = addToolBar(QStringLiteral("Font Bar"));
    m_fontBar->setObjectName(QStringLiteral("fontBar"));
    m_fontNameBox = new QFontComboBox(m_fontBar);
    m_fontNameBox->setObjectName(QStringLiteral("fontNameBox"));
    m_fontNameBox->setFixedWidth(91);
    m_fontNameBox->setMaxVisibleItems(12);
    static_cast<QFontComboBox *>(m_fontNameBox)->setCurrentFont(fontOf(kFontBoxFont));
    m_fontBar->addWidget(m_fontNameBox);
    m_fontSizeBox = new QComboBox(m_fontBar);
    m_fontSizeBox->setObjectName(QStringLiteral("fontSizeBox"));
    m_fontSizeBox->setFixedWidth(34 + 16);
    m_fontSizeBox->addItems({QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14"),
                             QStringLiteral("18"), QStringLiteral("24"), QStringLiteral("36")});
    m_fontSizeBox->setCurrentIndex(0);
    m_fontBar->addWidget(m_fontSizeBox);
    m_fontColorBox = new QToolButton(m_fontBar);
    m_fontColorBox->setObjectName(QStringLiteral("fontColorBox"));
    m_fontColorBox->setFixedWidth(57);
    m_fontColorBox->setIcon(colourGlyphIcon(Qt::black, palette()));
    m_fontColorBox->setIconSize(QSize(24, 24));
    m_fontBar->addWidget(m_fontColorBox);
    addAll(m_fontBar, kFontBarCommands);

    m_editBar = addToolBar(QStringLiteral("Edit Bar"));
    m_editBar->setObjectName(QStringLiteral("editBar"));
    addAll(m_editBar, kEditBarCommands);

    m_htmlBar = addToolBar(QStringLiteral("HTML Bar"));
    m_htmlBar->setObjectName(QStringLiteral("htmlBar"));
    addAll(m_htmlBar, kHtmlBarCommands);
    for (QToolBar *bar : {m_bigButtonsBar, m_tableBar, m_fontBar, m_editBar, m_htmlBar})
        bar->setMovable(false);
    // The small bars show pictures only, with the caption as tool tip, so
    // that the three share their row at the design width.
    auto *closeTogether = new SmallBarStyle;
    closeTogether->setParent(this);
    for (QToolBar *bar : {m_tableBar, m_fontBar, m_editBar, m_htmlBar}) {
        bar->setIconSize(QSize(kSmallIcon, kSmallIcon));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // Buttons close together, as small bars are drawn elsewhere too.
        bar->setStyle(closeTogether);
    }
    createFontMenuBoxes();
}

void EditorWindow::createFontMenuBoxes()
{
    // The bar's list of families and its drawing of them: a second font box
    // would list the system's fonts again at every start.
    m_fontNameMenuBox = new QComboBox(m_fontMenu);
    m_fontNameMenuBox->setObjectName(QStringLiteral("fontNameMenuBox"));
    m_fontNameMenuBox->setEditable(m_fontNameBox->isEditable());
    m_fontNameMenuBox->setModel(m_fontNameBox->model());
    m_fontNameMenuBox->setItemDelegate(m_fontNameBox->itemDelegate());
    m_fontNameMenuBox->setMaxVisibleItems(12);
    m_fontSizeMenuBox = new QComboBox(m_fontMenu);
    m_fontSizeMenuBox->setObjectName(QStringLiteral("fontSizeMenuBox"));
    m_fontSizeMenuBox->setModel(m_fontSizeBox->model());
    m_fontColorMenuBox = new QToolButton(m_fontMenu);
    m_fontColorMenuBox->setObjectName(QStringLiteral("fontColorMenuBox"));
    m_fontColorMenuBox->setText(QStringLiteral("Font Color"));
    m_fontColorMenuBox->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_fontColorMenuBox->setIcon(lazyThemeIcon(kFontColorIcon));
    for (QWidget *box : std::initializer_list<QWidget *>{m_fontNameMenuBox, m_fontSizeMenuBox, m_fontColorMenuBox}) {
        auto *item = new QWidgetAction(m_fontMenu);
        item->setDefaultWidget(box);
        m_fontMenu->addAction(item);
    }
    m_fontMenu->addSeparator();
    m_fontMenu->addAction(action("selectFont"));

    // Opening the menu shows the bar's boxes as they are now.
    connect(m_fontMenu, &QMenu::aboutToShow, this, [this] {
        const QSignalBlocker blockName(m_fontNameMenuBox), blockSize(m_fontSizeMenuBox);
        m_fontNameMenuBox->setCurrentText(m_fontNameBox->currentText());
        showNameStart(m_fontNameMenuBox);
        m_fontNameMenuBox->setEnabled(m_fontNameBox->isEnabled());
        m_fontSizeMenuBox->setCurrentText(m_fontSizeBox->currentText());
        m_fontSizeMenuBox->setEnabled(m_fontSizeBox->isEnabled());
        m_fontColorMenuBox->setEnabled(m_fontColorBox->isEnabled());
        showFontColorInMenu();
    });
    // A pick in the menu is a pick in the bar's box.
    auto forward = [this](QComboBox *from, QComboBox *to) {
        connect(from, &QComboBox::activated, this, [from, to] {
            closeOpenMenus();
            to->setCurrentText(from->currentText());
            emit to->activated(to->currentIndex());
        });
    };
    forward(m_fontNameMenuBox, m_fontNameBox);
    forward(m_fontSizeMenuBox, m_fontSizeBox);
    connect(m_fontColorMenuBox, &QToolButton::clicked, this, [this] {
        closeOpenMenus();
        m_fontColorBox->click();
    });
}

// The menu's entry keeps the menu's colours, readable in every theme; the
// colour shows as a bar under the letter of its picture.
void EditorWindow::showFontColorInMenu()
{
    const int size = m_fontColorMenuBox->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_fontColorMenuBox);
    const qreal scale = m_fontColorMenuBox->devicePixelRatioF();
    QPixmap picture = themeIcon(kFontColorIcon).pixmap(QSize(size, size), scale);
    if (picture.isNull()) {
        picture = QPixmap(QSize(size, size) * scale);
        picture.setDevicePixelRatio(scale);
        picture.fill(Qt::transparent);
    }
    const QColor colour = m_fontBoxColour;
    if (colour.isValid()) {
        QPainter p(&picture);
        const int bar = std::max(3, size / 5);
        p.fillRect(QRect(0, size - bar, size, bar), colour);
        p.setPen(m_fontColorMenuBox->palette().color(QPalette::Mid));
        p.drawRect(QRect(0, size - bar, size - 1, bar - 1));
    }
    m_fontColorMenuBox->setIcon(QIcon(picture));
}

std::vector<FontChoice> EditorWindow::startFonts()
{
    return {kSourceFont, kComponentFont, kFontBoxFont};
}

std::vector<StartPicture> EditorWindow::startPictures()
{
    std::vector<StartPicture> pictures;
    for (const char *command : kBigButtonCommands)
        if (const char *names = commandPicture(command))
            pictures.push_back({names, kLargeIcon});
    pictures.push_back({kSettingsButtonIcon, kLargeIcon});
    // The posts list's button.
    pictures.push_back({commandPicture("refreshPosts"), kSmallIcon});
    // The table bar shows only in a table.
    using Commands = std::span<const char *const>;
    for (Commands bar : {Commands(kFontBarCommands), Commands(kEditBarCommands), Commands(kHtmlBarCommands)})
        for (const char *command : bar)
            if (const char *names = *command ? commandPicture(command) : nullptr)
                pictures.push_back({names, kSmallIcon});
    return pictures;
}

void EditorWindow::setIcons()
{
    for (const EditorActionIcon &i : kEditorActionIcons)
        if (QAction *a = action(i.name))
            a->setIcon(lazyThemeIcon(i.icons));
}

// The editing component, made before the rest of the window (see the
// constructor).
void EditorWindow::createEditingComponent(HtmlEditor *editor)
{
    m_htmlEditor = editor ? editor : new HtmlEditor;
    m_htmlEditor->setParent(this);
    m_htmlEditor->setObjectName(QStringLiteral("htmlEditor"));
    m_htmlEditor->setFont(fontOf(kComponentFont));
}

// Puts the component on the WYSIWYG page and connects its events to the window.
void EditorWindow::connectEditingComponent()
{
    m_editorPage->layout()->addWidget(m_htmlEditor);
    connect(m_htmlEditor, &HtmlEditor::created, this, [this] { guarded([this] { loadFirstDocument(); }); });
    connect(m_htmlEditor, &HtmlEditor::newDocumentStarted, this, [this] { guarded([this] { showInitialHtml(); }); });
    connect(m_htmlEditor, &HtmlEditor::displayChanged, this, &EditorWindow::showPostInTitle);
    m_htmlEditor->timeout = 5;

    // The window's keys go to the window even while the document has the
    // focus; the engine would take many of them as line-editing keys.
    QList<QKeySequence> keys;
    for (const QAction *a : std::as_const(m_actionList))
        keys += a->shortcuts();
    keys << nextFieldKey() << previousFieldKey() << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab) << barsKey();
    m_htmlEditor->setWindowShortcuts(keys);
    connect(m_htmlEditor, &HtmlEditor::contextMenuRequested, this,
            [this](const QPoint &globalPos) { m_editingPopup->popup(globalPos); });
    connect(m_htmlEditor, &HtmlEditor::documentRestored, this, [] {
        showMessageBox(MessageKind::Warning,
                       "The editor's page process stopped unexpectedly. The document was put back "
                       "as it was last read from it; the latest changes may be missing.");
    });
}

// Connects the window's own commands and boxes, then those of the command sets.
void EditorWindow::bindCommands()
{
    bind("publishPost", &EditorWindow::publishPost);
    bind("configurePublishers", &EditorWindow::configurePublishers);
    bind("configureProgram", &EditorWindow::configureProgram);
    bind("configureEmail", &EditorWindow::configureEmail);
    bind("configureProxy", &EditorWindow::configureProxy);
    bind("showHelp", &EditorWindow::showHelp);
    bind("showFaq", &EditorWindow::showFaq);
    bind("showAbout", &EditorWindow::showAbout);
    // Only a pick by the user; the refill runs the change handler itself, once.
    connect(m_serverBox, &QComboBox::activated, this, [this] { guarded([this] { applySelectedServer(); }); });
    connect(m_serverMenuBox, &QComboBox::activated, this, [this](int index) {
        closeOpenMenus();
        guarded([this, index] {
            m_serverBox->setCurrentIndex(index);
            applySelectedServer();
        });
    });
    connect(m_categoriesBox, &CheckComboBox::initPopup, this, [this] { guarded([this] { fillCategoriesPopup(); }); });

    // The command sets of the other menus bind their own actions once the
    // window is built (bindAllCommands, EditorCommands.h). The font boxes
    // take typed text, which is never added to the lists.
    for (QComboBox *box : {m_fontNameBox, m_fontSizeBox}) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    fillActionHints(m_actionList);

    // A font name picked from a list shows where it starts too (the
    // selection's name is shown so by refreshFontControls).
    for (QComboBox *box : {m_fontNameBox, m_fontNameMenuBox}) {
        connect(box, &QComboBox::activated, box, [box] { showNameStart(box); });
        showNameStart(box);
    }
}

QKeySequence EditorWindow::nextFieldKey()
{
    return QKeySequence(Qt::CTRL | Qt::Key_Tab);
}
QKeySequence EditorWindow::previousFieldKey()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab);
}
QKeySequence EditorWindow::barsKey()
{
    return QKeySequence(Qt::ALT | Qt::Key_F10);
}

// Keys of the window, apart from the command table: Ctrl+Tab and
// Ctrl+Shift+Tab go to the next or previous field from anywhere, the
// document included, where Tab is a key of the text; Alt+F10 goes to the
// bars, and Escape there goes back.
void EditorWindow::createFocusKeys()
{
    const auto key = [this](const char *name, const QList<QKeySequence> &keys, std::function<void()> run) {
        auto *a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [run] { guarded(run); });
        addAction(a);
    };
    key("nextField", {nextFieldKey()}, [this] { moveFocusAlong(fieldChain(), true); });
    key("previousField", {previousFieldKey(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)},
        [this] { moveFocusAlong(fieldChain(), false); });
    key("focusBars", {barsKey()}, [this] { focusBars(); });

    // The bars' buttons take the focus from the keyboard only (a click
    // leaves it in the document) and show it.
    auto *mark = new FocusMarkStyle;
    mark->setParent(this);
    for (QToolBar *bar : {m_bigButtonsBar, m_tableBar, m_fontBar, m_editBar, m_htmlBar}) {
        for (QAction *a : bar->actions()) {
            QWidget *w = bar->widgetForAction(a);
            if (!w)
                continue;
            if (auto *button = qobject_cast<QToolButton *>(w)) {
                button->setFocusPolicy(Qt::TabFocus);
                if (button != m_fontColorBox)
                    button->setStyle(mark);
            }
            w->installEventFilter(this);
        }
    }
}

QList<QWidget *> EditorWindow::fieldChain() const
{
    return {m_titleEdit, m_tagsEdit, m_categoriesBox, m_htmlEditor, m_sourceEdit, m_postsList, m_postCountEdit};
}

QList<QWidget *> EditorWindow::barItems() const
{
    QList<QWidget *> items;
    for (QToolBar *bar : {m_bigButtonsBar, m_tableBar, m_fontBar, m_editBar, m_htmlBar}) {
        if (!bar->isVisible())
            continue;
        for (QAction *a : bar->actions()) {
            QWidget *w = bar->widgetForAction(a);
            if (w && w->isVisible() && w->isEnabled()
                && (qobject_cast<QToolButton *>(w) || qobject_cast<QComboBox *>(w)))
                items << w;
        }
    }
    return items;
}

// Moves the focus to the next (or previous) widget of the chain that can
// take it, round; false when the focus is in none of them.
bool EditorWindow::moveFocusAlong(const QList<QWidget *> &chain, bool next)
{
    QWidget *focus = QApplication::focusWidget();
    qsizetype at = -1;
    for (qsizetype i = 0; i < chain.size(); ++i)
        if (focus && (chain[i] == focus || chain[i]->isAncestorOf(focus)))
            at = i;
    if (at < 0 || chain.isEmpty())
        return false;
    const qsizetype n = chain.size();
    for (qsizetype step = 1; step <= n; ++step) {
        QWidget *w = chain[((at + (next ? step : -step)) % n + n) % n];
        if (!w->isVisible() || !w->isEnabled())
            continue;
        if (w == m_htmlEditor)
            m_htmlEditor->focusDocument();
        else
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

void EditorWindow::focusBars()
{
    const QList<QWidget *> items = barItems();
    if (items.isEmpty())
        return;
    QWidget *focus = QApplication::focusWidget();
    if (!items.contains(focus))
        m_focusBeforeBars = focus;
    items.constFirst()->setFocus(Qt::TabFocusReason);
}

void EditorWindow::leaveBars()
{
    QWidget *back = m_focusBeforeBars;
    m_focusBeforeBars = nullptr;
    if (back && back->isVisible() && back->isEnabled() && !barItems().contains(back))
        back->setFocus(Qt::OtherFocusReason);
    else
        m_htmlEditor->focusDocument();
}

bool EditorWindow::focusNextPrevChild(bool next)
{
    if (barItems().contains(QApplication::focusWidget()))
        return moveFocusAlong(barItems(), next);
    if (moveFocusAlong(fieldChain(), next))
        return true;
    return QMainWindow::focusNextPrevChild(next);
}

bool EditorWindow::eventFilter(QObject *watched, QEvent *event)
{
    // On the bars: Escape goes back, the arrows go from button to button
    // (a box keeps them for its text).
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && barItems().contains(static_cast<QWidget *>(watched))) {
        const auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier) {
            leaveBars();
            return true;
        }
        if (qobject_cast<QToolButton *>(watched) && (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right)
            && k->modifiers() == Qt::NoModifier) {
            moveFocusAlong(barItems(), k->key() == Qt::Key_Right);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void EditorWindow::clearDocument()
{
    m_currentFileName.clear();
    m_initialHtml.clear();
    m_initialLoaded = true;
    m_htmlEditor->setDocumentHtml({});
}

void EditorWindow::loadFirstDocument()
{
    // The component reports its first document from the event loop; when a
    // new document has shown the initial HTML since, loading it again would
    // only cost time (a large post twice at start-up).
    if (m_initialLoaded)
        return;
    showInitialHtml();
}

void EditorWindow::showInitialHtml()
{
    // A new document is no post on the server yet; a draft's is the post it
    // was.
    setCurrentPostId(m_initialPostId);
    m_initialLoaded = true;
    m_htmlEditor->setDocumentHtml(m_initialHtml);
    m_htmlEditor->setModified(false);
}

bool EditorWindow::editPost(std::string &title, std::string &html)
{
    // While the engine starts, the post becomes its first document: loaded
    // once, and the window never waits for it.
    return editPost(title, html, m_htmlEditor->presetDocumentHtml(html));
}

bool EditorWindow::editPost(std::string &title, std::string &html, bool preset)
{
    m_postInTitle = true;
    m_titleEdit->setText(cp1252::toUnicode(title));
    showPostInTitle();
    m_tagsEdit->clear();
    m_initialHtml = html;
    m_initialPostId.clear();
    m_mayExistOnBlog = false;
    setCurrentPostId({});
    m_initialLoaded = preset;
    m_htmlEditor->newDocument();
    action("saveAndClose")->setVisible(false);
    return true;
}

void EditorWindow::setCurrentPostId(const std::string &id)
{
    if (strings::equalsIgnoringCase(id, m_currentPostId))
        return;
    m_currentPostId = id;
    QAction *post = action("publishPost");
    post->setText(id.empty() ? QStringLiteral("Post") : QStringLiteral("Edit Post"));
    post->setToolTip(post->text());
    post->setStatusTip(post->text());
}

void EditorWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Once, on the first show the program asked for: restoring a minimised
    // window must not reset the Server box and the current post.
    if (event->spontaneous() || m_shown)
        return;
    m_shown = true;
    guarded([this] {
        refreshServerCombo();
        m_viewMode = 0;
        m_pages->setCurrentIndex(0);
        // The user starts typing into the post: into its title when the post
        // is a new one without a title yet.
        if (m_currentPostId.empty() && m_titleEdit->text().isEmpty() && m_titleEdit->isEnabled())
            m_titleEdit->setFocus(Qt::OtherFocusReason);
        else
            m_htmlEditor->focusDocument();
        // The commands as the component stands now: the first paint shows
        // them so, and the component's first report, which comes after that
        // paint, finds nothing on the bars to paint again.
        emit firstShown();
    });
}

void EditorWindow::setVisible(bool visible)
{
    QMainWindow::setVisible(visible);
    // The window and every part of it, as they show, ask to be painted after
    // the window's first paint. Taken now, those requests join that paint
    // instead of painting the whole window a second time.
    if (visible)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

bool EditorWindow::postChanged() const
{
    if (m_titleEdit->isModified() || m_tagsEdit->isModified())
        return true;
    try {
        return m_htmlEditor->isModified();
    } catch (const EditingError &) {
        // The page cannot say: better to ask once too often than to lose a post.
        return true;
    }
}

void EditorWindow::markPostUnchanged()
{
    m_titleEdit->setModified(false);
    m_tagsEdit->setModified(false);
    m_htmlEditor->setModified(false);
    showPostInTitle();
}

// The window is named by the post's title, with Qt's mark of unsaved changes
// ("[*]") while the post differs from what was loaded or last saved. The
// mark follows what the page last told and never waits for it.
void EditorWindow::showPostInTitle()
{
    // Until a post is given, the window keeps its own name.
    if (!m_postInTitle)
        return;
    // "[*][*]" is Qt's way of writing the characters "[*]" themselves.
    QString title = m_titleEdit->text().simplified();
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(title + QStringLiteral("[*]"));
    setWindowModified(m_titleEdit->isModified() || m_tagsEdit->isModified() || m_htmlEditor->modifiedAsShown());
}

void EditorWindow::renameListedPost(const std::string &postId, const std::string &title)
{
    for (int i = 0; i < m_postsList->count(); ++i) {
        QListWidgetItem *item = m_postsList->item(i);
        PostRef ref = item->data(ServerCommands::kPostRefRole).value<PostRef>();
        if (!strings::equalsIgnoringCase(ref.postid, postId))
            continue;
        ref.title = title.empty() ? std::string(ServerCommands::kUnknownPostTitle) : title;
        item->setData(ServerCommands::kPostRefRole, QVariant::fromValue(ref));
        item->setText(ServerCommands::serverNameToBox(ref.title));
    }
}

bool EditorWindow::mayReplacePost(const std::string &action) const
{
    return !postChanged()
           || showMessageBox(MessageKind::Confirmation,
                             "The post has been changed. Discard the changes and " + action + "?",
                             QMessageBox::Yes | QMessageBox::No)
                  == QMessageBox::Yes;
}

void EditorWindow::closeEvent(QCloseEvent *event)
{
    bool close = true;
    bool changedAtClose = false;
    guarded([&] {
        changedAtClose = postChanged();
        if (changedAtClose)
            close = showMessageBox(MessageKind::Confirmation,
                                   "The post has been changed. Discard the changes and close?",
                                   QMessageBox::Yes | QMessageBox::No)
                    == QMessageBox::Yes;
    });
    if (close) {
        // Thrown away by the user's own answer, or unchanged. A post composed
        // of collected items and neither posted nor saved is kept all the
        // same: the items are nowhere else, and the next start offers it.
        if (changedAtClose || m_draftWorkPadRows.empty())
            removeDraft();
        event->accept();
    } else
        event->ignore();
}

void EditorWindow::refreshServerCombo()
{
    if (blogManager()) {
        const QSignalBlocker block(m_serverBox);
        fillPublisherCombo(m_serverBox, *blogManager());
    }
    applySelectedServer();
}

void EditorWindow::clearPostsList()
{
    m_postsList->clear();
}

int EditorWindow::selectedPublisher() const
{
    const int i = m_serverBox->currentIndex();
    return i < 0 ? -1 : m_serverBox->itemData(i).toInt();
}

void EditorWindow::applySelectedServer()
{
    {
        const QSignalBlocker block(m_serverMenuBox);
        m_serverMenuBox->setCurrentIndex(m_serverBox->currentIndex());
    }
    const int publisher = selectedPublisher();
    // Filled again after a dialog (Configure Publishers, the wizard), the
    // box shows the same publisher: the post keeps its id and categories.
    if (publisher != m_appliedPublisher) {
        m_appliedPublisher = publisher;
        m_categoriesBox->clearItems();
        clearPostsList();
        setCurrentPostId({});
        m_mayExistOnBlog = false;
    }
    bool title = false, categories = false, admin = false, refresh = false;
    if (blogManager() && blogManager()->selectPublisher(publisher)) {
        const ApiCode c = blogManager()->publisher().supportedApi;
        const int post = BlogManager::newPostApi(c);
        const int category = BlogManager::categoryApi(c);
        title = post > 0;
        categories = (post == 2 || post == 3) && (category == 2 || category == 3);
        admin = !blogManager()->publisher().blogAdminUrl.empty();
        refresh = BlogManager::recentPostsApi(c) > 0;
    }
    m_titleEdit->setEnabled(title);
    m_categoriesBox->setEnabled(categories);
    action("administerBlog")->setEnabled(admin);
    action("refreshPosts")->setEnabled(refresh);
    m_tagsEdit->setEnabled(m_titleEdit->isEnabled());
    m_categoriesLabel->setEnabled(m_categoriesBox->isEnabled());
    emit serverChanged();
}

void EditorWindow::fillCategoriesPopup()
{
    if (m_categoriesBox->itemCount() > 0 || !blogManager())
        return;
    const int publisher = selectedPublisher();
    CategoryList list;
    {
        const WaitCursor wait;
        Result<CategoryList> names = blogManager()->getCategoryNames(publisher);
        if (!names) {
            if (m_serverBox->count() == 0)
                refreshServerCombo();
            return;
        }
        list = std::move(*names);
    }
    std::stable_sort(list.begin(), list.end(), [](const CategoryEntry &a, const CategoryEntry &b) {
        return strings::compareIgnoringCase(a.name, b.name) < 0;
    });
    const auto main = std::find_if(list.begin(), list.end(), [](const CategoryEntry &e) {
        return strings::equalsIgnoringCase(e.name, "Main Page");
    });
    if (main != list.end())
        std::rotate(list.begin(), main, main + 1);
    // Names of the MetaWeblog family come without ids (0): their tag is -1.
    for (const CategoryEntry &e : list)
        if (!e.name.empty())
            m_categoriesBox->addCheckItem(ServerCommands::serverNameToBox(e.name), e.id == 0 ? -1 : e.id, false,
                                          cp1252::toUnicode(e.name));
}

void EditorWindow::publishPost()
{
    // What is published is the body as the engine serialises it; taking the
    // body out of the whole document text would let a <body> with attributes
    // publish the head too.
    std::string h = m_htmlEditor->bodyHtml();
    if (strings::trimmed(htmlToText(h)).empty()) {
        showMessage("Content is Empty.  Nothing to Publish.");
        return;
    }
    // The title is part of the post: a character the code page lacks goes
    // out as its reference, like those of the body.
    std::string t = cp1252::fromUnicode(m_titleEdit->text());
    if (t.empty() || strings::equalsIgnoringCase(t, defaultItemTitle)) {
        auto typed = askForText("Post Title", "Please provide a title for this post :", t);
        if (!typed)
            return;
        t = std::move(*typed);
        m_titleEdit->setText(cp1252::toUnicode(t));
    }
    fillAdPlaceholders(h, t);
    const int publisher = selectedPublisher();
    std::optional<CategoryList> categories;
    for (int i = 0; i < m_categoriesBox->itemCount(); ++i) {
        if (!m_categoriesBox->isChecked(i))
            continue;
        if (!categories)
            categories.emplace();
        // Sent back as the server listed it, entities and all.
        categories->push_back({cp1252::fromUnicode(m_categoriesBox->itemValue(i)), m_categoriesBox->itemTag(i)});
    }
    if (!blogManager())
        return;
    const CategoryList *cats = categories ? &*categories : nullptr;
    // The tags go out as the post's keywords, so an update keeps them and
    // a new post gets them.
    const std::string keywords = cp1252::fromUnicode(m_tagsEdit->text());
    // The post is on disk before anything goes out.
    const std::string document = m_htmlEditor->documentHtml();
    writeDraft(document);
    if (!settleMayExist(t, publisher))
        return;
    const WaitCursor wait;
    bool ok;
    auto publishNew = [&] {
        // Until the blog has answered, the post may be there: a process
        // killed meanwhile leaves a draft that says so.
        const bool mayExist = std::exchange(m_mayExistOnBlog, true);
        writeDraft(document);
        const Result<std::string> newPostId = blogManager()->publishContent(t, h, cats, keywords, publisher);
        ok = newPostId.hasValue();
        if (!ok && !newPostId.error().mayHaveTakenEffect) {
            m_mayExistOnBlog = mayExist;
            writeDraft(document);
        }
        // From now on this document is that post: Post again updates it
        // instead of creating a duplicate.
        if (ok && !newPostId->empty())
            setCurrentPostId(*newPostId);
    };
    if (m_currentPostId.empty()) {
        publishNew();
    } else {
        const Result<void> updated = blogManager()->updateContent(m_currentPostId, t, h, cats, keywords, publisher,
                                                                  true);
        ok = updated.hasValue();
        if (!ok && BlogManager::isUnknownPostFault(updated.error())) {
            // Deleted on the blog since it was fetched or published: this
            // document is no longer that post, whatever the user answers.
            setCurrentPostId({});
            if (showMessageBox(MessageKind::Confirmation,
                               "The post no longer exists on the blog: it was deleted there.\r\n\r\n"
                               "Publish it as a new post?",
                               QMessageBox::Yes | QMessageBox::No)
                == QMessageBox::Yes)
                publishNew();
        } else if (!ok) {
            noteBlogFailure(updated.error());
        } else {
            renameListedPost(m_currentPostId, t);
        }
    }
    if (ok) {
        // What is on the blog is no change that could be lost.
        m_mayExistOnBlog = false;
        markPostUnchanged();
        removeDraft();
    }
    // The manager has asked for a publisher to be configured: show what exists now.
    if (!ok && m_serverBox->count() == 0)
        refreshServerCombo();
}

void EditorWindow::fillAdPlaceholders(std::string &html, const std::string &title) const
{
    std::string k = cp1252::fromUnicode(m_tagsEdit->text());
    if (k.empty())
        k = title;
    k = InsertionCommands::kelvoraKeywords(k);
    html = strings::replaceAll(html, "*__KelvoraKeywords__*", k, strings::Case::Insensitive);

    const QDateTime now = m_clock();
    std::string g = std::string(std::string_view(title).substr(0, 30)) + " "
                    + cp1252::fromUnicode(now.toString(QStringLiteral("(MM/dd/yy HH:mm:ss)")));
    g = urlEncode(g);
    html = strings::replaceAll(html, "*__KelvoraGUID__*", g, strings::Case::Insensitive);
}

std::string EditorWindow::helpPageUrl(const char *path)
{
    return std::string(peloraWebSite) + path;
}

void EditorWindow::configurePublishers()
{
    if (blogManager())
        blogManager()->configurePublishers();
    refreshServerCombo();
}

void EditorWindow::configureProgram()
{
    if (programSettings())
        ::configureProgram(*programSettings(), 0);
}

void EditorWindow::configureEmail()
{
    if (programSettings())
        ::configureProgram(*programSettings(), 1);
}

void EditorWindow::configureProxy()
{
    if (blogManager())
        blogManager()->configureProxy();
}

void EditorWindow::showHelp()
{
    shellOpen(helpPageUrl("/user_guide.html"));
}

void EditorWindow::showFaq()
{
    shellOpen(helpPageUrl("/faq.html"));
}

void EditorWindow::showAbout()
{
    showAboutBox();
}
