#pragma once
// The names of the database's tables, indexes and columns, as SQL text uses
// them.

namespace dbTable {
inline constexpr const char *AutoNum = "AutoNum";
inline constexpr const char *Library = "Library";
inline constexpr const char *WorkPad = "WorkPad";
inline constexpr const char *Publishers = "Publishers";
inline constexpr const char *PublishStyles = "PublishStyles";
inline constexpr const char *ItemCategories = "ItemCategories";
} // namespace dbTable

namespace dbIndex {
inline constexpr const char *RecOrder = "RecOrder";
} // namespace dbIndex

namespace dbField {
// Content items (Library and WorkPad).
inline constexpr const char *UniqueID = "UniqueID";
inline constexpr const char *ParentID = "ParentID";
inline constexpr const char *CreationDate = "CreationDate";
inline constexpr const char *ModifiedDate = "ModifiedDate";
inline constexpr const char *RecordOrder = "RecordOrder";
inline constexpr const char *ItemType = "ItemType";
inline constexpr const char *LibraryID = "LibraryID";
inline constexpr const char *IsModified = "IsModified";
inline constexpr const char *Title = "Title";
inline constexpr const char *ItemURL = "ItemURL";
inline constexpr const char *SourceURL = "SourceURL";
inline constexpr const char *HTMLContent = "HTMLContent";
inline constexpr const char *BlobContent = "BlobContent";
inline constexpr const char *PreviewText = "PreviewText";
inline constexpr const char *KeyWords = "KeyWords";
inline constexpr const char *Categories = "Categories";
inline constexpr const char *Comments = "Comments";
inline constexpr const char *ThumbNail = "ThumbNail";
inline constexpr const char *AutoGeneratePreview = "AutoGeneratePreview";
inline constexpr const char *ShowIMGAsAnchor = "ShowIMGAsAnchor";
// Publishers.
inline constexpr const char *PublisherType = "PublisherType";
inline constexpr const char *DisplayName = "DisplayName";
inline constexpr const char *Host = "Host";
inline constexpr const char *Port = "Port";
inline constexpr const char *EndPoint = "EndPoint";
inline constexpr const char *BlogID = "BlogID";
inline constexpr const char *UName = "UName";
inline constexpr const char *PWD = "PWD";
inline constexpr const char *URL = "URL";
inline constexpr const char *BlogAdminURL = "BlogAdminURL";
inline constexpr const char *SupportedAPI = "SupportedAPI";
// 1 when the endpoint is reached over https; NULL (rows from before the
// column): https when Port is 443.
inline constexpr const char *UseHTTPS = "UseHTTPS";
// The site's own HTTP authentication in front of the blog: the user name,
// and the password scrambled as PWD is. NULL or "": none.
inline constexpr const char *SiteUName = "SiteUName";
inline constexpr const char *SitePWD = "SitePWD";
// PublishStyles.
inline constexpr const char *HTMLHeader = "HTMLHeader";
inline constexpr const char *HTMLFooter = "HTMLFooter";
inline constexpr const char *HTMLItemSep = "HTMLItemSep";
inline constexpr const char *HTMLItemTemplate = "HTMLItemTemplate";
inline constexpr const char *HTMLItemTplSrcURL = "HTMLItemTplSrcURL";
inline constexpr const char *HTMLItemTplItemURL = "HTMLItemTplItemURL";
inline constexpr const char *HTMLPrvHead = "HTMLPrvHead";
inline constexpr const char *HTMLPrvFoot = "HTMLPrvFoot";
inline constexpr const char *HTMLPrvRow = "HTMLPrvRow";
inline constexpr const char *HTMLPrvSourceURL = "HTMLPrvSourceURL";
inline constexpr const char *HTMLPrvItemURL = "HTMLPrvItemURL";
} // namespace dbField
