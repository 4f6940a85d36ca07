#pragma once
// The post an editor holds, kept on disk so that a crash, a kill or a power
// cut loses nothing: one draft file per editor in the Data folder's "Drafts"
// folder, written whole to a new file, synced and renamed into place.
//
// An editor owns its draft through a session lock named after the file (see
// SessionLock.h): the kernel lets go of it when the editor ends, however it
// ends. A draft whose lock can be taken belongs to no running editor; the
// editor that takes the lock has claimed it, so no two editors ever offer the
// same draft.
//
// The file is a small format of ours, in Windows-1252 like every text of the
// program: a first line "Pelora Draft 1", then "Key=value" lines (a line
// break or a backslash in a value is written \r, \n or \\), then "Html=<n>"
// and the n bytes of the document HTML, then the line "End". A file without
// its "End" is not a draft.
#include "store_publishing/WorkPad.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// A checked category of the post, as the categories box holds it: the id the
// blog gave it (-1 for a name without id) and its name as the blog listed it.
struct DraftCategory
{
    int id = -1;
    std::string name;

    bool operator==(const DraftCategory &) const = default;
};

struct PostDraft
{
    std::string title;
    std::string tags;
    std::vector<DraftCategory> categories;
    // The whole document as the editor holds it.
    std::string html;
    // The publisher the post belongs to (-1: none chosen) and its id on that
    // blog (empty: not published yet).
    int publisherId = -1;
    std::string postId;
    // A call that changes the blog ended after its request had gone out
    // whole: the post may exist on the blog although postId does not say so.
    bool mayExist = false;
    // The WorkPad rows this draft took in and the WorkPad may not have
    // forgotten yet (its clearing comes after the draft is written). A later
    // composition drops them instead of composing them a second time.
    std::vector<int64_t> workPadRows;

    bool operator==(const PostDraft &) const = default;
};

// The bytes of a draft file, and a draft read back from them (nullopt for
// bytes that are not a whole draft).
std::string draftBytes(const PostDraft &draft);
std::optional<PostDraft> parseDraft(std::string_view bytes);

// The folder of the drafts: dataFolder + "Drafts/".
std::string draftFolder(const std::string &dataFolder);

// One draft file and its owner's lock.
class DraftFile
{
public:
    // A new draft name of this process in the Data folder (the file is
    // written by the first write()). Throws OrdinaryError when the lock
    // cannot be used.
    static DraftFile createOwn(const std::string &dataFolder);
    // Claims the most recently written draft that no running editor owns;
    // nullopt when there is none.
    static std::optional<DraftFile> claimLeftOver(const std::string &dataFolder);

    // The file as the system names it.
    const std::string &path() const { return m_path; }

    // The draft in the file; nullopt when there is none or it is not whole.
    std::optional<PostDraft> read() const;
    // Writes the draft durably: to a new file, synced, renamed into place,
    // and the folder synced. Empty on success; otherwise why it failed, as
    // the system says it.
    std::string write(const PostDraft &draft) const;
    // Removes the file (a missing file is no failure). Empty on success.
    std::string remove() const;

private:
    explicit DraftFile(std::string path)
        : m_path(std::move(path))
    {}
    std::string m_path;
};

// The WorkPad rows that the drafts in the Data folder hold (any draft,
// whoever owns it).
std::set<int64_t> workPadRowsHeldByDrafts(const std::string &dataFolder);

// The keeper of a composition (composeCollectedItems) that writes the
// composed post into `file` before the WorkPad forgets its items, and drops
// the rows that the drafts of the Data folder hold already. Without a file
// only the rows are dropped.
ComposedPostKeeper draftKeeper(const DraftFile *file, const std::string &dataFolder);

// The WorkPad rows a draft lists leave the WorkPad (under its lock), and then
// the draft is written without them: from then on the draft alone holds those
// items, and removing it cannot bring them back. A failure of the WorkPad
// escapes; a draft that cannot be written again throws OrdinaryError.
void takeOverWorkPadRows(DataStore &store, const DraftFile &file, PostDraft &draft);
