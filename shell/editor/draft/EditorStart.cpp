/*
 * Builds the post a new editor window starts with, then hands it to that window. prepareStartPost
 * binds a WorkPad dropper to the store, makes the editor's own draft file and offers a left-over
 * draft. When that draft is not taken or cannot be read, it composes the collected items or takes
 * the blank post. startWithPost must run after the window exists: it sets the dropper, then gives
 * the draft file to keepDraftIn, and only then loads the post into the window.
 */
#include "shell/editor/draft/EditorStart.h"

#include "store_publishing/PostText.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/widgets/MessageService.h"
#include "shell/dropwindow/Startup.h"
#include "shell/editor/EditorWindow.h"
#include "store_publishing/DataStore.h"
#include "store_publishing/WorkPad.h"
#include "store_publishing/blog/BlogManager.h"

EditorStartPost prepareStartPost(DataStore &store, int startMode)
{
    EditorStartPost start;
    // The store is captured by reference, so it must outlive every window holding this dropper;
    // the WorkPad lock is held for the whole drop.
    start.dropWorkPadRows = [&store](const std::vector<int64_t> &rows) {
        const WorkPadLock lock(store);
        dropWorkPadRows(store.database(), {rows.begin(), rows.end()});
    };
    // A failure here is shown by guarded and leaves start.draft empty; the editor still opens,
    // with no file behind it.
    guarded([&] { start.draft = DraftFile::createOwn(store.dataFolder()); });
    // Claimed whatever the start mode, so the question comes before any composing or blank post.
    std::optional<DraftFile> leftOverFile = DraftFile::claimLeftOver(store.dataFolder());
    if (leftOverFile
        && showMessageBox(MessageKind::Confirmation, kLeftOverDraftQuestion, QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes) {
        // A draft that cannot be read falls through to the start mode's own post below, still kept
        // in the editor's own draft file.
        start.leftOver = leftOverFile->read();
        if (start.leftOver) {
            // The items it was composed of may still be in the WorkPad too;
            // from now on the draft alone holds them.
            guarded([&] { takeOverWorkPadRows(store, *leftOverFile, *start.leftOver); });
            // From here the editor writes into the left-over file itself instead of a new draft
            // file.
            start.draft = std::move(leftOverFile);
            // Its collected items wait for the next editor.
            start.title = start.leftOver->title;
            start.html = start.leftOver->html;
            // Returns early, so startMode is not used when a left-over draft was opened.
            return start;
        }
    }
    if (startMode == kStartBlank) {
        start.html = blankPostHtml();
    } else if (startMode == kStartCompose) {
        guarded([&] {
            // Set before composing so that composeCollectedItems can upload files through the blog
            // manager.
            setWorkPadUploader([](std::vector<std::string> &lines) { lines = blogManager()->uploadFiles(lines); });
            const ComposedItems composed = composeCollectedItems(store,
                                                                 draftKeeper(start.draft ? &*start.draft : nullptr,
                                                                             store.dataFolder()));
            start.title = composed.post.title;
            start.html = composed.post.html;
            // When emptying the WorkPad failed, its rows are remembered so that removing the draft
            // can drop them later. The rethrow lets guarded show the failure, while the title and
            // HTML already set still open the window.
            if (composed.clearFailure) {
                start.workPadRows = composed.post.rows;
                std::rethrow_exception(composed.clearFailure);
            }
        });
    }
    return start;
}

// start.draft is moved from, so start must not be reused; `preset` only matters for a post that is
// not a left-over draft.
void startWithPost(EditorWindow &window, EditorStartPost &start, bool preset)
{
    window.setWorkPadRowsDropper(start.dropWorkPadRows);
    if (start.draft)
        window.keepDraftIn(std::move(*start.draft), start.workPadRows);
    if (start.leftOver)
        window.openDraft(*start.leftOver);
    else
        window.editPost(start.title, start.html, preset);
}
