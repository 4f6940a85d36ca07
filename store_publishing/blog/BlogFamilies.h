#pragma once
// What each API family does for the operations the windows start: publish
// and update a post, list the categories and the titles of recent posts.
// One row per family (BlogFamilies.cpp), beside the table of wire method
// names; an operation picks the family (BlogManager::newPostApi, ...) and
// calls its row. Internal to the blog manager.
#include "store_publishing/blog/BlogManager.h"

#include <cstdint>
#include <string>

namespace blogwire {

// A post as the windows hand it over.
struct PostText
{
    const std::string &title;
    const std::string &body;
    const CategoryList *categories;
    const std::string &keywords;
};

// A family's calls for the operations; null where the family has none.
// Every post call publishes at once. Errors concern the wire method; the
// operation names its publisher.
struct FamilyCalls
{
    int family;
    Result<std::string> (*newPost)(BlogManager &m, const PostText &post);
    Result<void> (*editPost)(BlogManager &m, const std::string &postId, const PostText &post);
    // The category names with their ids (0 where the family has none).
    Result<CategoryList> (*categoryNames)(BlogManager &m);
    Result<PostTitles> (*recentPostTitles)(BlogManager &m, const std::string &blog, int32_t count);
};

// Null for a family without a row.
const FamilyCalls *familyCalls(int family);

} // namespace blogwire
