#pragma once
// The post an editor starts with: a post an editor left behind (killed,
// logged out, crashed) is offered back first; otherwise the collected items
// or the blank post. Either way the post is kept in a draft file of this
// editor's own from the start (PostDraft.h).
#include "store_publishing/PostDraft.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class DataStore;
class EditorWindow;

inline constexpr const char *kLeftOverDraftQuestion = "A post was not finished when the editor last closed. Open it?";

struct EditorStartPost
{
    std::string title;
    std::string html;
    // The file the post is kept in; none when no draft lock could be had
    // (the user was told).
    std::optional<DraftFile> draft;
    // The draft the user chose to open again.
    std::optional<PostDraft> leftOver;
    // The WorkPad rows the post was made of while the WorkPad still holds
    // them (emptying it failed).
    std::vector<int64_t> workPadRows;
    // Drops such rows from the WorkPad under its lock (the window's
    // setWorkPadRowsDropper); the store must outlive the window.
    std::function<void(const std::vector<int64_t> &rows)> dropWorkPadRows;
};

// Offers a left-over draft (the question kLeftOverDraftQuestion); when it is
// not taken, composes the collected items (startMode kStartCompose) or takes
// the blank post. A failure is shown as any other, and the window still
// opens. A draft the user does not open stays for a later start.
EditorStartPost prepareStartPost(DataStore &store, int startMode);

// Hands the post to the window, whose commands are bound. `preset`: the
// component took start.html as its first document already.
void startWithPost(EditorWindow &window, EditorStartPost &start, bool preset);
