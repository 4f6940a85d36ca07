#pragma once
// The editor window: the main window of the editor process. It shows one
// post (title, categories, tags and the HTML in the editing component), lists
// the recent posts of the selected blog and carries the commands.
#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QMetaType>
#include <QPointer>

#include <functional>
#include <string>

class CheckComboBox;
class TProfDHTMLEdit;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;
class QToolBar;
class QToolButton;

// One line of the posts list.
struct TPostRef
{
    std::string postid;
    std::string title;
};
Q_DECLARE_METATYPE(TPostRef)

class Tdlg_PLRHTMLEditor : public QMainWindow
{
    Q_OBJECT
public:
    explicit Tdlg_PLRHTMLEditor(QWidget *parent = nullptr);
    ~Tdlg_PLRHTMLEditor() override;

    // Loads a post (Windows-1252 title and HTML); the window is shown by the
    // message loop, not here.
    bool EditPost(std::string &title, std::string &html);
    void ClearDocument();
    void SetCurrentPostID(const std::string &id);
    const std::string &CurrentPostID() const { return m_currentPostID; }
    void RefreshServerCombo();
    void ClearPostsList();
    // Fills the two advertising placeholders of html from the tags (or the
    // title) and from the title with the current time.
    void FillAdPlaceholders(std::string &html, const std::string &title) const;
    // The local time the placeholders are stamped with; the system clock
    // unless a test sets another.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    QAction *action(const char *name) const;
    const QList<QAction *> &ActionList_Editor() const { return m_actionList; }

    // Components other commands and the tests reach by name.
    TProfDHTMLEdit *DHTMLEdit = nullptr;
    QLineEdit *cxte_ItemTitle = nullptr;
    QLabel *cxlbl_Categories = nullptr;
    CheckComboBox *cxccb_Categories = nullptr;
    QLineEdit *cxte_Keywords = nullptr;
    QLineEdit *cxte_PostCount = nullptr;
    QToolButton *sb_RefreshPosts = nullptr;
    QListWidget *cxlb_Posts = nullptr;
    QStackedWidget *cxPageControl1 = nullptr;
    QWidget *cxts_ProfHTML = nullptr;
    QWidget *cxts_SourceCode = nullptr;
    QWidget *cxtsPublish = nullptr;
    QWidget *cxts_ItemProperties = nullptr;
    QPlainTextEdit *cxMemo_HTMLSource = nullptr;
    QComboBox *dxBarCombo_Server = nullptr;
    // The Server box of the Posting menu: the same entries and selection.
    QComboBox *serverMenuBox = nullptr;
    QComboBox *fontNameBox = nullptr;
    QComboBox *fontSizeBox = nullptr;
    QToolButton *fontColorBox = nullptr;
    // Edit > Font shows the three font boxes too: boxes of their own that
    // show what the bar's boxes show and hand a pick on to them.
    QComboBox *fontNameMenuBox = nullptr;
    QComboBox *fontSizeMenuBox = nullptr;
    QToolButton *fontColorMenuBox = nullptr;
    QMenu *fontMenu = nullptr;
    QToolBar *bigButtonsBar = nullptr;
    QToolBar *fontBar = nullptr;
    QToolBar *editBar = nullptr;
    QToolBar *htmlBar = nullptr;
    QToolBar *tableBar = nullptr;
    QMenu *dxBarPopupMenu1 = nullptr;
    QMenu *dxBarPopupMenu_Settings = nullptr;
    QMenu *dxBarPopupMenu_P = nullptr;
    QMenu *postingMenu = nullptr;
    // The document's right-click menu: the editing commands of the Edit menu.
    QMenu *editingPopup = nullptr;

    std::string InitialHTML;
    std::string CurrentFileName;
    unsigned char ViewMode = 0;
    unsigned char AllowedViewModes = 0;

signals:
    // After each Server box change has been handled.
    void serverChanged();

protected:
    void showEvent(QShowEvent *event) override;
    // A changed post is not discarded without asking.
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormDestroy();
    void FormShow();
    void createActions();
    void createLayout();
    void createMenus();
    void createBars();
    void createFontMenuBoxes();
    void setIcons();
    bool postChanged() const;
    void bind(const char *name, void (Tdlg_PLRHTMLEditor::*handler)());
    int selectedPublisher() const;

public:
    // The product's web pages opened by the help commands.
    static std::string HelpPageURL(const char *path);
    // The event handlers of the window; the commands run them through their
    // actions, other command sets call some of them directly.
    void ProfEditorCreate();
    void ProfEditorNewDocument();
    void dxBarCombo_ServerChange();
    void cxCheckComboBox1PropertiesInitPopup();
    void act_BlogPostExecute();
    void act_BlogConfigureExecute();
    void act_ConfigurePeloraExecute();
    void act_ConfigureEmailExecute();
    void act_ConfigureProxyExecute();
    void act_HelpExecute();
    void act_FAQExecute();
    void act_HelpAboutExecute();

private:
    QHash<QString, QAction *> m_actions;
    QString m_fileFilter;
    QList<QAction *> m_actionList;
    std::string m_currentPostID;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    bool m_shown = false;
    // The document shows InitialHTML as last set, so the component's late
    // created event has nothing left to load.
    bool m_initialLoaded = false;
};
