#pragma once
// The editor window's commands on posts already on the blog server of the
// selected publisher: Refresh Posts lists the recent posts, Get Post fetches
// one into the editor (also on a double click of its line), Delete Post
// removes one; beside them Upload File... and Publisher Administration....
//
// Every command first selects the Server box's publisher into the blog
// manager: the Upload File dialog may have left the manager on another one,
// and a post id listed from one blog must never be fetched from, updated on
// or deleted from another.
// Server text as the boxes show it is in ServerText.h.
#include "shell/editor/ServerText.h"

#include <QString>

#include <string>

class EditorWindow;

namespace ServerCommands {

// Each line of the posts list keeps its PostRef under this role.
inline constexpr int kPostRefRole = Qt::UserRole;

// The title of a listed post whose server title is empty.
inline constexpr const char *kUnknownPostTitle = "<unknown>";
inline constexpr const char *kPostDeleted = "Post Deleted";
inline constexpr const char *kNoPostSelected = "No post is selected. Select a post in the posts list (Refresh Posts "
                                               "lists them), then choose Delete Post.";

// Checks the first item of the categories box whose tag is id, or, for id
// -1, whose caption equals name ignoring case. Never unchecks.
void checkCategory(EditorWindow &w, int id, const std::string &name);

void refreshPosts(EditorWindow &w);
void getPost(EditorWindow &w);
void deletePost(EditorWindow &w);
void uploadFile(EditorWindow &w);
void administerBlog(EditorWindow &w);

// Connects the five actions and the double click of the posts list to the
// handlers above (once, however often it is called).
void bindServerCommands(EditorWindow &w);

} // namespace ServerCommands
