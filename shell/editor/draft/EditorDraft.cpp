// The editor window's post on disk (PostDraft.h) and the mark of a post that
// may exist on the blog.
#include "shell/editor/EditorWindow.h"

#include "platform/editing/HtmlEditor.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringUtils.h"
#include "platform/widgets/CheckComboBox.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/widgets/MessageService.h"
#include "shell/editor/ServerText.h"
#include "store_publishing/blog/BlogManager.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QTimer>

#include <chrono>

Q_LOGGING_CATEGORY(lcEditorDraft, "pelora.editor.draft")

namespace {

// How many recent posts are searched for a post that may have arrived.
constexpr int kMayExistLookup = 20;

// A document as the component keeps it (UTF-8 behind a byte-order mark) in
// the program's code page.
std::string documentText(const QByteArray &bytes)
{
    const qsizetype bom = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    return cp1252::fromUtf8Html(std::string_view(bytes.constData() + bom, size_t(bytes.size() - bom)));
}

} // namespace

void EditorWindow::keepDraftIn(DraftFile file, std::vector<int64_t> workPadRows)
{
    m_draftFile = std::move(file);
    m_draftWorkPadRows = std::move(workPadRows);
    if (m_draftTimer)
        return;
    m_draftTimer = new QTimer(this);
    m_draftTimer->setSingleShot(true);
    m_draftTimer->setInterval(kDraftDelayMs);
    connect(m_draftTimer, &QTimer::timeout, this, &EditorWindow::writeDraftFromCopy);
    m_draftWriteCheck = new QTimer(this);
    m_draftWriteCheck->setInterval(100);
    connect(m_draftWriteCheck, &QTimer::timeout, this, [this] {
        if (draftWriteRunning())
            return;
        m_draftWriteCheck->stop();
        settleDraftWrite();
    });
    // The component copies the changed document in the background: the
    // draft never waits for the page.
    connect(m_htmlEditor, &HtmlEditor::documentCopied, this, &EditorWindow::scheduleDraftWrite);
    connect(m_titleEdit, &QLineEdit::textEdited, this, &EditorWindow::scheduleDraftWrite);
    connect(m_tagsEdit, &QLineEdit::textEdited, this, &EditorWindow::scheduleDraftWrite);
    // A category checked or unchecked.
    connect(m_categoriesBox->model(), &QAbstractItemModel::dataChanged, this, &EditorWindow::scheduleDraftWrite);
}

void EditorWindow::scheduleDraftWrite()
{
    // Not restarted by every change: steady typing must not put the write
    // off for ever.
    if (m_draftTimer && !m_draftTimer->isActive())
        m_draftTimer->start();
}

void EditorWindow::writeDraftFromCopy()
{
    if (!m_draftFile)
        return;
    // One write at a time: a copy that arrives meanwhile is written after it.
    if (draftWriteRunning()) {
        scheduleDraftWrite();
        return;
    }
    settleDraftWrite();
    // A post of megabytes takes a while to convert and to reach the disk:
    // that happens beside the window, which keeps taking keys.
    m_draftWrite = std::async(std::launch::async, [file = *m_draftFile, draft = draftOf({}),
                                                   document = m_htmlEditor->lastCopiedDocument()]() mutable {
        try {
            draft.html = documentText(document);
            return file.write(draft);
        } catch (const std::exception &e) {
            return std::string(e.what());
        }
    });
    m_draftWriteCheck->start();
}

bool EditorWindow::draftWriteRunning() const
{
    return m_draftWrite.valid() && m_draftWrite.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void EditorWindow::settleDraftWrite()
{
    if (m_draftWrite.valid())
        reportDraftWrite(m_draftWrite.get());
}

void EditorWindow::reportDraftWrite(const std::string &failure)
{
    if (failure.empty()) {
        m_draftFailureShown = false;
        return;
    }
    qCWarning(lcEditorDraft) << "draft not written:" << m_draftFile->path().c_str() << failure.c_str();
    // Told once, not every few seconds while the disk stays full.
    if (!std::exchange(m_draftFailureShown, true))
        showMessageBox(MessageKind::Error, "The post could not be kept on disk in \"" + m_draftFile->path()
                                               + "\": " + failure
                                               + ". It is only in the editor now: save it to a file or post it "
                                                 "before you close the editor.");
}

PostDraft EditorWindow::draftOf(std::string documentHtml) const
{
    PostDraft d;
    d.title = cp1252::fromUnicode(m_titleEdit->text());
    d.tags = cp1252::fromUnicode(m_tagsEdit->text());
    for (int i = 0; i < m_categoriesBox->itemCount(); ++i)
        if (m_categoriesBox->isChecked(i))
            d.categories.push_back({m_categoriesBox->itemTag(i), cp1252::fromUnicode(m_categoriesBox->itemValue(i))});
    d.html = std::move(documentHtml);
    d.publisherId = selectedPublisher();
    d.postId = m_currentPostId;
    d.mayExist = m_mayExistOnBlog;
    d.workPadRows = m_draftWorkPadRows;
    return d;
}

bool EditorWindow::writeDraft(const std::string &documentHtml)
{
    if (!m_draftFile)
        return true;
    if (m_draftTimer)
        m_draftTimer->stop();
    // An earlier write in the background must not land after this one.
    settleDraftWrite();
    const std::string failure = m_draftFile->write(draftOf(documentHtml));
    reportDraftWrite(failure);
    return failure.empty();
}

void EditorWindow::removeDraft()
{
    if (!m_draftFile)
        return;
    if (m_draftTimer)
        m_draftTimer->stop();
    // A write in the background must not bring the file back.
    settleDraftWrite();
    if (!m_draftWorkPadRows.empty()) {
        bool dropped = false;
        if (m_dropWorkPadRows)
            guarded([&] {
                m_dropWorkPadRows(m_draftWorkPadRows);
                dropped = true;
            });
        if (!dropped)
            return;
    }
    m_draftWorkPadRows.clear();
    if (const std::string failure = m_draftFile->remove(); !failure.empty())
        qCWarning(lcEditorDraft) << "draft not removed:" << m_draftFile->path().c_str() << failure.c_str();
}

void EditorWindow::openDraft(const PostDraft &draft)
{
    std::string title = draft.title;
    std::string html = draft.html;
    editPost(title, html);
    m_tagsEdit->setText(cp1252::toUnicode(draft.tags));
    m_draftWorkPadRows = draft.workPadRows;
    // The publisher and its categories as the draft left them: the Server
    // box keeps them when the window first shows.
    refreshServerCombo();
    const int at = m_serverBox->findData(draft.publisherId);
    if (at >= 0)
        m_serverBox->setCurrentIndex(at);
    for (const DraftCategory &c : draft.categories)
        m_categoriesBox->addCheckItem(ServerCommands::serverNameToBox(c.name), c.id, true, cp1252::toUnicode(c.name));
    m_initialPostId = draft.postId;
    setCurrentPostId(draft.postId);
    m_mayExistOnBlog = draft.mayExist;
    // Closing must ask: the draft goes only when the user says so.
    m_titleEdit->setModified(true);
    showPostInTitle();
}

void EditorWindow::setMayExistOnBlog(bool mayExist)
{
    m_mayExistOnBlog = mayExist;
}

void EditorWindow::noteBlogFailure(const BlogError &error)
{
    if (!error.mayHaveTakenEffect)
        return;
    m_mayExistOnBlog = true;
    writeDraft(documentText(m_htmlEditor->lastCopiedDocument()));
}

bool EditorWindow::settleMayExist(const std::string &title, int publisher)
{
    if (!m_mayExistOnBlog || !m_currentPostId.empty() || !blogManager())
        return true;
    const QMessageBox::StandardButton look = showMessageBox(
        MessageKind::Confirmation,
        "This post may already be on the blog: the last Post of it ended after the whole request had gone out, "
        "and the blog may have published it.\r\n\r\nLook for it among the blog's recent posts first?\r\n\r\n"
        "Yes: look for it by its title and update it if it is there.\r\nNo: post it as a new post.",
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (look == QMessageBox::Cancel)
        return false;
    if (look == QMessageBox::No)
        return true;
    if (!blogManager()->selectPublisher(publisher))
        return false;
    const Result<PostTitles> titles = blogManager()->getRecentPostTitles(blogManager()->publisher().blogId,
                                                                         kMayExistLookup, -1);
    if (!titles)
        return false;
    for (const PostTitle &t : *titles) {
        if (!t.postid.empty() && strings::equalsIgnoringCase(strings::trimmed(t.title), strings::trimmed(title))) {
            setCurrentPostId(t.postid);
            m_mayExistOnBlog = false;
            return true;
        }
    }
    return showMessageBox(MessageKind::Confirmation,
                          "The post was not found among the blog's " + std::to_string(kMayExistLookup)
                              + " most recent posts.\r\n\r\nPost it as a new post?",
                          QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}
