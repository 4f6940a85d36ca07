#include "shell/EditorWindow.h"

#include "foundation/ui/UiHelpers.h"
#include "platform/CheckComboBox.h"
#include "platform/Cp1252.h"
#include "platform/ErrorHandling.h"
#include "shell/EditorActions.h"

#include <QAction>
#include <QActionGroup>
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
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

Tdlg_PLRHTMLEditor::Tdlg_PLRHTMLEditor(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("dlg_PLRHTMLEditor"));
    setWindowTitle(QStringLiteral("HTML Editor"));
    resize(783, 533);
    FormCreate();
}

Tdlg_PLRHTMLEditor::~Tdlg_PLRHTMLEditor() = default;

QAction *Tdlg_PLRHTMLEditor::action(const char *name) const
{
    return m_actions.value(QLatin1String(name));
}

void Tdlg_PLRHTMLEditor::createActions()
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
            a->setShortcut(QKeySequence(QString::fromLatin1(spec.shortcut), QKeySequence::PortableText));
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
        addAction(a);  // shortcuts work wherever the focus is in the window
    }
}

void Tdlg_PLRHTMLEditor::bind(const char *name, void (Tdlg_PLRHTMLEditor::*handler)())
{
    connect(action(name), &QAction::triggered, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
}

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
    cxte_PostCount = new QLineEdit(QStringLiteral("10"), top);
    cxte_PostCount->setObjectName(QStringLiteral("cxte_PostCount"));
    cxte_PostCount->setFixedWidth(33);
    topLayout->addWidget(cxte_PostCount);
    sb_RefreshPosts = new QToolButton(top);
    sb_RefreshPosts->setObjectName(QStringLiteral("sb_RefreshPosts"));
    sb_RefreshPosts->setDefaultAction(action("act_RefreshPosts"));
    topLayout->addWidget(sb_RefreshPosts);
    topLayout->addStretch();
    leftLayout->addWidget(top);
    cxlb_Posts = new QListWidget(left);
    cxlb_Posts->setObjectName(QStringLiteral("cxlb_Posts"));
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
    cxts_ItemProperties->setEnabled(false);
    cxMemo_HTMLSource = new QPlainTextEdit(cxts_SourceCode);
    cxMemo_HTMLSource->setObjectName(QStringLiteral("cxMemo_HTMLSource"));
    cxMemo_HTMLSource->setReadOnly(true);
    cxMemo_HTMLSource->setLineWrapMode(QPlainTextEdit::NoWrap);
    cxMemo_HTMLSource->setTabChangesFocus(false);
    cxMemo_HTMLSource->setFont(QFont(QStringLiteral("Courier New"), 10));
    cxMemo_HTMLSource->setBackgroundRole(QPalette::Button);
    cxts_SourceCode->layout()->addWidget(cxMemo_HTMLSource);
    auto *metaWebLog = new QWidget(cxtsPublish);
    metaWebLog->setObjectName(QStringLiteral("pnl_MetaWebLog"));
    auto *movableType = new QWidget(cxtsPublish);
    movableType->setObjectName(QStringLiteral("pnl_MovableType"));
    movableType->hide();
    cxtsPublish->layout()->addWidget(metaWebLog);
    bodyLayout->addWidget(cxPageControl1, 1);

    splitter->addWidget(left);
    splitter->addWidget(body);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({137, 646});
    setCentralWidget(splitter);
}

void Tdlg_PLRHTMLEditor::createMenus()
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
    QMenu *fontMenu = edit->addMenu(QStringLiteral("Font"));
    add(fontMenu, {"act_FontSelect"});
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

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    add(view, {"act_ViewEditor", "act_ViewSource"});
    view->menuAction()->setVisible(false);

    QMenu *posting = menuBar()->addMenu(QStringLiteral("&Posting"));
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
    connect(cxlb_Posts, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { dxBarPopupMenu1->popup(cxlb_Posts->viewport()->mapToGlobal(p)); });
    dxBarPopupMenu_Settings = new QMenu(this);
    add(dxBarPopupMenu_Settings, {"act_AdminBlog", "act_BlogConfigure", "act_ConfigurePelora",
                                  "act_ConfigureEmail", "act_ConfigureProxy", "", "act_Help", "act_FAQ"});
    dxBarPopupMenu_P = new QMenu(this);
    add(dxBarPopupMenu_P, {"act_HelpAbout", "", "act_Help", "act_FAQ"});
}

void Tdlg_PLRHTMLEditor::createBars()
{
    bigButtonsBar = addToolBar(QStringLiteral("Big Buttons"));
    bigButtonsBar->setObjectName(QStringLiteral("bigButtonsBar"));
    bigButtonsBar->setMovable(false);
    bigButtonsBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bigButtonsBar->addAction(action("act_BlogPost"));
    dxBarCombo_Server = new QComboBox(bigButtonsBar);
    dxBarCombo_Server->setObjectName(QStringLiteral("dxBarCombo_Server"));
    dxBarCombo_Server->setFixedWidth(100);
    dxBarCombo_Server->setEditable(false);
    bigButtonsBar->addWidget(dxBarCombo_Server);
    bigButtonsBar->addAction(action("act_PostToEmail"));
    auto dropButton = [this](const QString &caption, const char *name, QMenu *menu) {
        auto *b = new QToolButton(bigButtonsBar);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolTip(caption);
        b->setMenu(menu);
        b->setPopupMode(QToolButton::MenuButtonPopup);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // A click on the button drops its menu below it, like its arrow part.
        connect(b, &QToolButton::clicked, b, [b] { b->showMenu(); });
        return b;
    };
    bigButtonsBar->addWidget(dropButton(QStringLiteral("Settings"), "dxBarLargeButton_Settings",
                                        dxBarPopupMenu_Settings));
    bigButtonsBar->addAction(action("act_Kelvora"));
    auto *tag = new QToolButton(bigButtonsBar);
    tag->setObjectName(QStringLiteral("dxBarButton_Tag"));
    tag->setDefaultAction(action("act_Technorati"));
    tag->setText(QStringLiteral("Tag"));
    bigButtonsBar->addWidget(tag);
    bigButtonsBar->addAction(action("act_InsertHTML"));
    auto *spacer = new QWidget(bigButtonsBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bigButtonsBar->addWidget(spacer);
    bigButtonsBar->addWidget(dropButton(QStringLiteral("P"), "dxBarLargeButton_P", dxBarPopupMenu_P));
    addToolBarBreak();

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
    addToolBar(tableBar);
    tableBar->hide();
    addToolBarBreak();

    fontBar = addToolBar(QStringLiteral("Font Bar"));
    fontBar->setObjectName(QStringLiteral("fontBar"));
    fontNameBox = new QFontComboBox(fontBar);
    fontNameBox->setObjectName(QStringLiteral("fontNameBox"));
    fontNameBox->setFixedWidth(91);
    fontNameBox->setMaxVisibleItems(12);
    static_cast<QFontComboBox *>(fontNameBox)->setCurrentFont(QFont(QStringLiteral("Arial")));
    fontBar->addWidget(fontNameBox);
    fontSizeBox = new QComboBox(fontBar);
    fontSizeBox->setObjectName(QStringLiteral("fontSizeBox"));
    fontSizeBox->setFixedWidth(34 + 16);
    fontSizeBox->addItems({QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14"),
                           QStringLiteral("18"), QStringLiteral("24"), QStringLiteral("36")});
    fontSizeBox->setCurrentIndex(0);
    fontBar->addWidget(fontSizeBox);
    fontColorBox = new QToolButton(fontBar);
    fontColorBox->setObjectName(QStringLiteral("fontColorBox"));
    fontColorBox->setFixedWidth(57);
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
    for (QToolBar *bar : {bigButtonsBar, tableBar, fontBar, editBar, htmlBar})
        bar->setMovable(false);
}
