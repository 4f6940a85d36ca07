#pragma once
// The editor window: the main window of the editor process. It shows one
// post (title, categories, tags and the HTML in the editing component), lists
// the recent posts of the selected blog and carries the commands.
#include "shell/editor/EditorWindowIcons.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QMetaType>
#include <QPointer>

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "store_publishing/PostDraft.h"

// A font by its family and size in points (-1: the default size).
struct FontChoice
{
    const char *family;
    int pointSize;
};

class CheckComboBox;
class HtmlEditor;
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
class QTimer;
struct BlogError;

// One line of the posts list.
struct PostRef
{
    std::string postid;
    std::string title;
};
Q_DECLARE_METATYPE(PostRef)

class EditorWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit EditorWindow(QWidget *parent = nullptr);
    // A window around an editing component made beforehand (the window takes
    // it): the engine can start, and be handed the first post, while the
    // window is built.
    explicit EditorWindow(HtmlEditor *editor, QWidget *parent = nullptr);
    ~EditorWindow() override;

    // Loads a post (Windows-1252 title and HTML); the window is shown by the
    // message loop, not here.
    bool editPost(std::string &title, std::string &html);
    // The same, for a component that was already given the post as its
    // first document (HtmlEditor::presetDocumentHtml), which `preset` says it
    // took: the post is not converted and handed over again.
    bool editPost(std::string &title, std::string &html, bool preset);
    void clearDocument();
    void setCurrentPostId(const std::string &id);
    const std::string &currentPostId() const { return m_currentPostId; }
    void refreshServerCombo();
    void clearPostsList();
    // Fills the two advertising placeholders of html from the tags (or the
    // title) and from the title with the current time.
    void fillAdPlaceholders(std::string &html, const std::string &title) const;
    // The local time the placeholders are stamped with; the system clock
    // unless a test sets another.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    QAction *action(const char *name) const;
    const QList<QAction *> &editorActions() const { return m_actionList; }

    // The components the command sets work on. The others are found by
    // their object names.
    HtmlEditor *htmlEditor() const { return m_htmlEditor; }
    QLineEdit *titleEdit() const { return m_titleEdit; }
    CheckComboBox *categoriesBox() const { return m_categoriesBox; }
    QLineEdit *tagsEdit() const { return m_tagsEdit; }
    QLineEdit *postCountEdit() const { return m_postCountEdit; }
    QListWidget *postsList() const { return m_postsList; }
    QComboBox *serverBox() const { return m_serverBox; }
    // The page control: the WYSIWYG page with the editing component and the
    // source page with its read-only text.
    QStackedWidget *pages() const { return m_pages; }
    QWidget *editorPage() const { return m_editorPage; }
    QWidget *sourcePage() const { return m_sourcePage; }
    QPlainTextEdit *sourceEdit() const { return m_sourceEdit; }
    // The font boxes of the Font Bar.
    QComboBox *fontNameBox() const { return m_fontNameBox; }
    QComboBox *fontSizeBox() const { return m_fontSizeBox; }
    QToolButton *fontColorBox() const { return m_fontColorBox; }
    // The colour the font colour box stands for (invalid: none). This stores
    // the value only: EditingCommands::setFontColorBoxColor shows it too.
    QColor fontBoxColour() const { return m_fontBoxColour; }
    void setFontBoxColour(const QColor &colour) { m_fontBoxColour = colour; }

    // The file the document was last loaded from or saved to; empty for none.
    const std::string &currentFileName() const { return m_currentFileName; }
    void setCurrentFileName(const std::string &fileName) { m_currentFileName = fileName; }
    // The display mode (0 WYSIWYG, 1 source) and the modes the document
    // allows (bit 0 WYSIWYG, bit 1 source). These store the values only:
    // the commands that check and show them are switchViewMode() and
    // allowViewModes() of EditorFiles.h.
    unsigned char viewMode() const { return m_viewMode; }
    void setViewMode(unsigned char mode) { m_viewMode = mode; }
    unsigned char allowedViewModes() const { return m_allowedViewModes; }
    void setAllowedViewModes(unsigned char modes) { m_allowedViewModes = modes; }

    // --- The post on disk (PostDraft.h) ----------------------------------
    // The draft file this window keeps its post in from now on, and the
    // WorkPad rows the post holds until the WorkPad has forgotten them. The
    // draft is written again kDraftDelayMs after the document, the title or
    // the tags change, and at once before every call that changes the blog.
    void keepDraftIn(DraftFile file, std::vector<int64_t> workPadRows = {});
    // Drops WorkPad rows (under the WorkPad lock): removeDraft() runs it for
    // the rows the post still shares with the WorkPad, before the draft
    // goes, so removing the draft never brings those items back.
    void setWorkPadRowsDropper(std::function<void(const std::vector<int64_t> &rows)> dropper)
    {
        m_dropWorkPadRows = std::move(dropper);
    }
    // The draft's file, if the window keeps one.
    const DraftFile *draftFile() const { return m_draftFile ? &*m_draftFile : nullptr; }
    // Loads a draft offered back at start: the post, its categories, its
    // publisher, its id and its may-exist mark. The post counts as changed.
    void openDraft(const PostDraft &draft);
    // Writes the draft now with this document HTML; false when it could not
    // be written (the user was told once).
    bool writeDraft(const std::string &documentHtml);
    // The post is safe elsewhere (posted, saved) or the user threw it away:
    // the draft file goes. Later changes write it again. While the WorkPad
    // still holds rows the post was made of and they cannot be dropped, the
    // draft stays.
    void removeDraft();
    // The post as the draft holds it, with this document HTML.
    PostDraft draftOf(std::string documentHtml) const;
    // A call that changes the blog ended after its request had gone out: the
    // post may exist on the blog, and the next Post asks first.
    bool mayExistOnBlog() const { return m_mayExistOnBlog; }
    void setMayExistOnBlog(bool mayExist);
    // The worst time a change may wait before the draft holds it: the
    // component's background copy (at most 2 s after the change, plus the
    // page's time to write the document out), then kDraftDelayMs.
    static constexpr int kDraftDelayMs = 3000;

    // Before the post is replaced by another (`action`: "get the post from
    // the server", "load the file"): true when it is unchanged or the user
    // agrees to discard the changes, as closing asks.
    bool mayReplacePost(const std::string &action) const;
    // Marks the post unchanged: title, tags and document.
    void markPostUnchanged();

signals:
    // After each Server box change has been handled.
    void serverChanged();
    // Once, as the window first shows, when the Server box is filled and the
    // document has the focus: the commands take the component's state.
    void firstShown();

public:
    // The keys that move the focus in and out of the document and onto the
    // bars: Tab stays a key of the document's own when it takes it.
    static QKeySequence nextFieldKey();     // Ctrl+Tab
    static QKeySequence previousFieldKey(); // Ctrl+Shift+Tab
    static QKeySequence barsKey();          // Alt+F10

    // The pictures of the bars that show as the window first paints.
    static std::vector<StartPicture> startPictures();
    // The fonts the window sets on its parts as it is built.
    static std::vector<FontChoice> startFonts();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    // Tab and Shift+Tab go Title, Tags, categories, the document, the posts
    // list and its count box, round; on the bars they go from item to item.
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A changed post is not discarded without asking.
    void closeEvent(QCloseEvent *event) override;

private:
    void createEditingComponent(HtmlEditor *editor);
    void connectEditingComponent();
    void bindCommands();
    void createActions();
    void createLayout();
    void createMenus();
    void createBars();
    void createFontMenuBoxes();
    void setIcons();
    void createFocusKeys();
    // The widgets Tab goes through, in order, and the items of the bars.
    QList<QWidget *> fieldChain() const;
    QList<QWidget *> barItems() const;
    bool moveFocusAlong(const QList<QWidget *> &chain, bool next);
    void focusBars();
    void leaveBars();
    void showFontColorInMenu();
    bool postChanged() const;
    void showPostInTitle();
    // The posts list's line of this post shows this title.
    void renameListedPost(const std::string &postId, const std::string &title);
    void scheduleDraftWrite();
    // The draft written in the background: running, and its outcome taken
    // (waiting for it) and told.
    bool draftWriteRunning() const;
    void settleDraftWrite();
    void reportDraftWrite(const std::string &failure);
    // A Post that may have arrived before: asks, and looks the post up among
    // the blog's recent posts by its title. False when the user stops.
    bool settleMayExist(const std::string &title, int publisher);
    // A failure of a call that changes the blog: marks the post when the
    // call may have taken effect.
    void noteBlogFailure(const BlogError &error);
    void bind(const char *name, void (EditorWindow::*handler)());
    int selectedPublisher() const;

public:
    // Loads the categories of the selected blog into the categories box,
    // once per publisher; Get Post runs it before checking the post's.
    void fillCategoriesPopup();
    // Configure EMail; Post to EMail runs it when no mail server is set.
    void configureEmail();

private slots:
    // The component's first document: the initial HTML, unless a new
    // document showed it already.
    void loadFirstDocument();
    // A new document in the component: the initial HTML, unmodified, and no
    // post on the server.
    void showInitialHtml();
    // The Server box's selection: the Posting menu's box follows, the
    // categories and posts go, and the fields the publisher's interface
    // knows are enabled.
    void applySelectedServer();
    void publishPost();
    // Writes the draft from the component's last background copy.
    void writeDraftFromCopy();
    void configurePublishers();
    void configureProgram();
    void configureProxy();
    void showHelp();
    void showFaq();
    void showAbout();

private:
    // The product's web pages opened by the help commands.
    static std::string helpPageUrl(const char *path);

private:
    HtmlEditor *m_htmlEditor = nullptr;
    QLineEdit *m_titleEdit = nullptr;
    QLabel *m_categoriesLabel = nullptr;
    CheckComboBox *m_categoriesBox = nullptr;
    QLineEdit *m_tagsEdit = nullptr;
    QLineEdit *m_postCountEdit = nullptr;
    QToolButton *m_refreshPostsButton = nullptr;
    QListWidget *m_postsList = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_editorPage = nullptr;
    QWidget *m_sourcePage = nullptr;
    QWidget *m_publishPage = nullptr;
    QWidget *m_itemPropertiesPage = nullptr;
    QPlainTextEdit *m_sourceEdit = nullptr;
    QComboBox *m_serverBox = nullptr;
    // The Server box of the Posting menu: the same entries and selection.
    QComboBox *m_serverMenuBox = nullptr;
    QComboBox *m_fontNameBox = nullptr;
    QComboBox *m_fontSizeBox = nullptr;
    QToolButton *m_fontColorBox = nullptr;
    QColor m_fontBoxColour = Qt::black;
    // Edit > Font shows the three font boxes too: boxes of their own that
    // show what the bar's boxes show and hand a pick on to them.
    QComboBox *m_fontNameMenuBox = nullptr;
    QComboBox *m_fontSizeMenuBox = nullptr;
    QToolButton *m_fontColorMenuBox = nullptr;
    QMenu *m_fontMenu = nullptr;
    QToolBar *m_bigButtonsBar = nullptr;
    QToolBar *m_fontBar = nullptr;
    QToolBar *m_editBar = nullptr;
    QToolBar *m_htmlBar = nullptr;
    QToolBar *m_tableBar = nullptr;
    // The posts list's right-click menu: the commands on posts.
    QMenu *m_postsPopup = nullptr;
    QMenu *m_settingsMenu = nullptr;
    QMenu *m_advertisingMenu = nullptr;
    QMenu *m_postingMenu = nullptr;
    // The document's right-click menu: the editing commands of the Edit menu.
    QMenu *m_editingPopup = nullptr;

    std::string m_initialHtml;
    std::string m_currentFileName;
    unsigned char m_viewMode = 0;
    unsigned char m_allowedViewModes = 0;
    QHash<QString, QAction *> m_actions;
    QString m_fileFilter;
    QList<QAction *> m_actionList;
    std::string m_currentPostId;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    bool m_shown = false;
    bool m_postInTitle = false;
    // Where the focus was before the bars' key took it there.
    QPointer<QWidget> m_focusBeforeBars;
    // The document shows the initial HTML as last set, so the component's late
    // created event has nothing left to load.
    bool m_initialLoaded = false;
    // The publisher the window last showed; its post id and categories stay
    // while the Server box shows it again (after Configure Publishers).
    int m_appliedPublisher = -2;
    // The post id the initial HTML belongs to (a draft's), set as the
    // component shows it.
    std::string m_initialPostId;
    std::optional<DraftFile> m_draftFile;
    std::vector<int64_t> m_draftWorkPadRows;
    std::function<void(const std::vector<int64_t> &)> m_dropWorkPadRows;
    QTimer *m_draftTimer = nullptr;
    std::future<std::string> m_draftWrite;
    QTimer *m_draftWriteCheck = nullptr;
    bool m_draftFailureShown = false;
    bool m_mayExistOnBlog = false;
};
