#include "store_publishing/WorkPad.h"

#include "foundation/AppPaths.h"
#include "foundation/AutoNum.h"
#include "foundation/ContentPackager.h"
#include "foundation/DropData.h"
#include "foundation/HtmlText.h"
#include "foundation/PackageValues.h"
#include "foundation/Schema.h"
#include "foundation/UrlHelpers.h"
#include "foundation/ui/UiHelpers.h"
#include "platform/Rtl.h"
#include "platform/SqliteDatabase.h"
#include "store_publishing/DataModule.h"

#include <QFile>
#include <QLockFile>
#include <QLoggingCategory>

#include <map>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcWorkPad, "pelora.store.workpad")

namespace {

UploadFilesFn &uploader()
{
    static UploadFilesFn fn;
    return fn;
}

// --- The lock ----------------------------------------------------------------

struct HeldLock
{
    std::unique_ptr<QLockFile> file;
    int nesting = 0;
};

std::map<std::string, HeldLock> &heldLocks()
{
    static std::map<std::string, HeldLock> locks;
    return locks;
}

// --- Rows --------------------------------------------------------------------

// The UniqueIDs of the WorkPad rows in RecordOrder order.
std::vector<int64_t> workPadIds(SqliteDatabase &db)
{
    std::vector<int64_t> ids;
    SqliteStatement s(db, "SELECT UniqueID FROM WorkPad ORDER BY RecordOrder, UniqueID");
    SqliteStatement::ResetGuard guard(s);
    while (s.step())
        ids.push_back(s.columnInt64(0));
    return ids;
}

struct ItemValues
{
    int libraryID = -1;
    int itemType = -1;
    std::string title, previewText, itemURL, sourceURL;
    QDateTime creationDate;
    std::string content, keyWords, categories, comments;
};

// Places one row at position p (see AddWorkPadItem) and sets p to the
// position it took. Ordering failures travel to the caller; a row that cannot
// be written is left out and gives false.
bool placeRow(SqliteDatabase &db, const ItemValues &v, int &p)
{
    const int n = LastRecordOrder(db) + 1;
    if (p <= 0 || p > n)
        p = n;
    else
        MoveWorkPadItem(db, -1, p);
    try {
        DataRow row = DoNewRecord(dbTable::WorkPad);
        row.set(dbField::ItemType, int64_t{v.itemType});
        row.set(dbField::Title, v.title);
        row.set(dbField::ItemURL, v.itemURL);
        row.set(dbField::SourceURL, v.sourceURL);
        row.set(dbField::PreviewText, v.previewText);
        if (v.creationDate.isValid())
            row.set(dbField::CreationDate, v.creationDate);
        if (!v.content.empty())
            row.set(dbField::HTMLContent, v.content);
        row.set(dbField::KeyWords, v.keyWords);
        row.set(dbField::Categories, v.categories);
        row.set(dbField::Comments, v.comments);
        row.set(dbField::RecordOrder, int64_t{p});
        row.set(dbField::LibraryID, int64_t{v.libraryID});
        PostNewRow(db, std::move(row));
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcWorkPad) << "WorkPad row not written:" << e.what();
        return false;
    }
}

bool addItem(SqliteDatabase &db, int position, const ItemValues &v)
{
    if (v.itemType != itEmbeddedFile)
        return placeRow(db, v, position);
    if (!uploader())
        return false;
    const std::vector<std::string> files = rtl::splitLines(v.content);
    std::vector<std::string> urls = files;
    uploader()(urls);
    bool all = true;
    for (size_t i = 0; i < files.size() && i < urls.size(); ++i) {
        if (urls[i].empty())
            continue;
        ItemValues file = v;
        file.itemType = ItemTypeForFile(files[i]);
        file.title = FileNameOf(urls[i]);
        file.previewText.clear();
        file.itemURL = urls[i];
        file.sourceURL = files[i];
        file.content.clear();
        all = placeRow(db, file, position) && all;
        ++position;
    }
    return all;
}

// --- Templates ---------------------------------------------------------------

bool isOneOf(const std::string &column, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (rtl::sameText(column, name))
            return true;
    return false;
}

// The display text of a column inside a template. Plain texts have "<", ">"
// and '"' written as references, and URLs have them percent-encoded: a title
// such as "if (a<b)" or an address with a quote would otherwise end an
// element or attribute early and take the rest of the post with it. "&"
// stays, because titles of dropped pages already carry entities.
std::string displayText(const std::string &column, const FieldValue &value)
{
    if (const auto *i = std::get_if<int64_t>(&value))
        return std::to_string(*i);
    if (const auto *d = std::get_if<QDateTime>(&value))
        return DateTimeToStr(*d);
    const auto *s = std::get_if<std::string>(&value);
    if (!s)
        return {};  // NULL, and binary columns, which have no text
    if (isOneOf(column, {dbField::ItemURL, dbField::SourceURL}))
        return rtl::replaceAll(rtl::replaceAll(rtl::replaceAll(*s, "\"", "%22"), "<", "%3C"), ">", "%3E");
    if (isOneOf(column, {dbField::HTMLContent, dbField::HTMLHeader, dbField::HTMLFooter}))
        return *s;
    return rtl::replaceAll(rtl::replaceAll(rtl::replaceAll(*s, "<", "&lt;"), ">", "&gt;"), "\"", "&quot;");
}

bool columnDisplayText(const DataRow &row, const std::string &name, std::string &text)
{
    for (const auto &[column, value] : row.fields())
        if (rtl::sameText(column, name)) {
            text = displayText(column, value);
            return true;
        }
    return false;
}

bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The name and parameters of the tag text between "<#" and ">".
void splitTag(const std::string &inner, std::string &name, std::vector<std::string> &params)
{
    size_t i = 0;
    while (i < inner.size() && !isBlank(inner[i]))
        ++i;
    name = inner.substr(0, i);
    while (i < inner.size()) {
        while (i < inner.size() && isBlank(inner[i]))
            ++i;
        std::string param;
        bool quoted = false;
        for (; i < inner.size() && (quoted || !isBlank(inner[i])); ++i) {
            if (inner[i] == '"')
                quoted = !quoted;
            else
                param += inner[i];
        }
        if (!param.empty())
            params.push_back(param);
    }
}

// The end of the tag that starts at `open` (the position of "<#"): its ">"
// outside double quotes, or npos.
size_t tagEnd(const std::string &text, size_t open)
{
    bool quoted = false;
    for (size_t j = open + 2; j < text.size(); ++j) {
        if (text[j] == '"')
            quoted = !quoted;
        else if (text[j] == '>' && !quoted)
            return j;
    }
    return std::string::npos;
}

} // namespace

void SetWorkPadUploader(UploadFilesFn fn) { uploader() = std::move(fn); }

// --- Lock --------------------------------------------------------------------

WorkPadLock::WorkPadLock(const Tdm_Pelora &dm)
    : m_path(dm.DataFolder() + FileName)
{
    HeldLock &held = heldLocks()[m_path];
    if (held.nesting++ > 0)
        return;
    held.file = std::make_unique<QLockFile>(toQtPath(m_path));
    // An import may wait on upload dialogs for minutes; only a lock whose
    // process has died is stale.
    held.file->setStaleLockTime(0);
    if (!held.file->lock()) {
        heldLocks().erase(m_path);
        throw std::runtime_error("Cannot lock " + m_path);
    }
}

WorkPadLock::~WorkPadLock()
{
    const auto it = heldLocks().find(m_path);
    if (it != heldLocks().end() && --it->second.nesting <= 0)
        heldLocks().erase(it);
}

// --- Import ------------------------------------------------------------------

void ImportDroppedPackages(Tdm_Pelora &dm)
{
    WorkPadLock lock(dm);
    TPLR_ContentPackager &packager = dm.Packager();
    std::vector<std::string> files;
    if (!packager.ListPackageFiles(files))
        return;
    WaitCursor wait;
    for (const std::string &file : files) {
        if (!packager.LoadPackage(file))
            continue;
        const PackageItem &p = packager.Item();
        ItemValues v;
        v.itemType = p.ItemType;
        v.title = p.Title;
        v.previewText = p.PreviewText;
        v.itemURL = p.ItemURL;
        v.sourceURL = p.SourceURL;
        if (p.CreationDate != 0)
            v.creationDate = daysToDateTime(p.CreationDate);
        v.content = p.Content;
        v.keyWords = p.KeyWords;
        if (addItem(dm.Database(), -1, v))
            QFile::remove(toQtPath(file));
    }
    packager.Clear();
}

bool AddWorkPadItem(SqliteDatabase &db, int libraryID, int position, int itemType, const std::string &title,
                    const std::string &previewText, const std::string &itemURL, const std::string &sourceURL,
                    const QDateTime &creationDate, const std::string &content, const std::string &keyWords,
                    const std::string &categories, const std::string &comments)
{
    return addItem(db, position,
                   ItemValues{libraryID, itemType, title, previewText, itemURL, sourceURL, creationDate, content,
                              keyWords, categories, comments});
}

// --- Ordering ----------------------------------------------------------------

int LastRecordOrder(SqliteDatabase &db)
{
    SqliteStatement s(db, "SELECT max(RecordOrder) FROM WorkPad");
    SqliteStatement::ResetGuard guard(s);
    return s.step() && !s.isNull(0) ? s.columnInt(0) : 0;
}

int RecordOrderOf(SqliteDatabase &db, int64_t uniqueId)
{
    SqliteStatement s(db, "SELECT RecordOrder FROM WorkPad WHERE UniqueID = ?");
    SqliteStatement::ResetGuard guard(s);
    s.bindInt(1, uniqueId);
    return s.step() && !s.isNull(0) ? s.columnInt(0) : 0;
}

void MoveWorkPadItem(SqliteDatabase &db, int64_t uniqueId, int newPosition)
{
    withTransaction(db, [&] {
        const int cur = RecordOrderOf(db, uniqueId);
        const int last = LastRecordOrder(db);
        int p = newPosition;
        if (p < 1 || p > last)
            p = cur > 0 ? last : last + 1;
        // Every renumbered row counts as edited, as if posted one by one.
        const QDateTime now = QDateTime::currentDateTime();
        auto shift = [&](const char *sql, int value) {
            SqliteStatement s(db, sql);
            s.bindDateTime(1, now);
            s.bindInt(2, value);
            s.execute();
        };
        if (cur > 0)
            shift("UPDATE WorkPad SET RecordOrder = RecordOrder - 1, ModifiedDate = ?, IsModified = 1 "
                  "WHERE RecordOrder > ?",
                  cur);
        shift("UPDATE WorkPad SET RecordOrder = RecordOrder + 1, ModifiedDate = ?, IsModified = 1 "
              "WHERE RecordOrder >= ?",
              p);
        if (cur > 0) {
            SqliteStatement s(db, "UPDATE WorkPad SET RecordOrder = ?, ModifiedDate = ?, IsModified = 1 "
                                  "WHERE UniqueID = ?");
            s.bindInt(1, p);
            s.bindDateTime(2, now);
            s.bindInt(3, uniqueId);
            s.execute();
        }
    });
}

// --- Composition -------------------------------------------------------------

void ComposeCollectedPost(Tdm_Pelora &dm, std::string &title, std::string &html)
{
    title.clear();
    html.clear();
    SqliteDatabase &db = dm.Database();
    const std::vector<int64_t> ids = workPadIds(db);
    if (ids.empty()) {
        html = BlankPostHTML();
        return;
    }
    const DataRow style = ReadRow(db, dbTable::PublishStyles, dm.CurrentPublishStyle())
                              .value_or(DataRow(dbTable::PublishStyles));
    const std::string separator = style.asText(dbField::HTMLItemSep);
    const std::string itemTemplate = style.asText(dbField::HTMLItemTemplate);
    bool first = true;
    for (const int64_t id : ids) {
        const std::optional<DataRow> row = ReadRow(db, dbTable::WorkPad, id);
        if (!row)
            continue;  // cleared by another process meanwhile
        if (first)
            title = row->asText(dbField::Title);
        first = false;
        const int64_t type = row->asInt(dbField::ItemType, 0);
        const std::string item = type >= itHyperlink && type <= itImageLink
                                     ? ExpandTemplate({ProducerKind::WorkPad, *row, style}, itemTemplate)
                                     : std::string();
        if (!html.empty() && !item.empty())
            html += separator;
        html += item;
    }
    if (HtmlToText(html).empty() && rtl::posText("<IMG", html) == 0)
        html = "<DIV>&nbsp;</DIV>";
    html = WrapPostHTML(html);
}

void ClearWorkPad(Tdm_Pelora &dm)
{
    WorkPadLock lock(dm);
    DBISAMAutoNum->ExecSQL("Delete from workpad");
}

// --- Page producers ----------------------------------------------------------

std::string ExpandTemplate(const PageProducer &producer, const std::string &htmlTemplate)
{
    const bool hasHandler = producer.kind == ProducerKind::WorkPad || producer.kind == ProducerKind::Library;
    std::string out;
    size_t from = 0;
    while (true) {
        const size_t open = htmlTemplate.find("<#", from);
        const size_t close = open == std::string::npos ? open : tagEnd(htmlTemplate, open);
        if (close == std::string::npos) {
            out.append(htmlTemplate, from, std::string::npos);
            return out;
        }
        out.append(htmlTemplate, from, open - from);
        std::string name;
        std::vector<std::string> params;
        splitTag(htmlTemplate.substr(open + 2, close - open - 2), name, params);
        std::string replacement;
        if (params.empty())
            columnDisplayText(producer.row, name, replacement);
        if (hasHandler)
            TopProducerHTMLTag(producer, name, params, replacement);
        out += replacement;
        from = close + 1;
    }
}

void TopProducerHTMLTag(const PageProducer &sender, const std::string &tagString, const std::vector<std::string> &,
                        std::string &replaceText)
{
    const DataRow &row = sender.row;
    const bool library = sender.kind == ProducerKind::Library || sender.kind == ProducerKind::Library2;
    const ProducerKind second = library ? ProducerKind::Library2 : ProducerKind::WorkPad2;
    if (rtl::sameText(tagString, "HTMLContent")) {
        const std::string title = row.asText(dbField::Title);
        const std::string url = row.asText(dbField::ItemURL);
        switch (row.asInt(dbField::ItemType, 0)) {
        case itHyperlink: replaceText = LinkHTML(title, url, true); break;
        case itEmbeddedFile: replaceText = "Embedded File"; break;
        case itImageLink: replaceText = ImageHTML(title, url, row.asInt(dbField::ShowIMGAsAnchor, 0) == 1, true); break;
        default: replaceText = BodyOf(row.asText(dbField::HTMLContent)); break;
        }
    } else if (rtl::sameText(tagString, dbField::SourceURL)) {
        if (!replaceText.empty())
            replaceText = ExpandTemplate({second, row, sender.style},
                                         sender.style.asText(library ? dbField::HTMLPrvSourceURL
                                                                     : dbField::HTMLItemTplSrcURL));
    } else if (rtl::sameText(tagString, dbField::ItemURL)) {
        if (!replaceText.empty())
            replaceText = ExpandTemplate({second, row, sender.style},
                                         sender.style.asText(library ? dbField::HTMLPrvItemURL
                                                                     : dbField::HTMLItemTplItemURL));
    } else if (rtl::sameText(tagString, dbField::Comments)) {
        replaceText = TextToHTML(BodyOf(row.asText(dbField::Comments)));
    } else if (rtl::sameText(tagString, dbField::ItemType)) {
        replaceText = ItemTypeName(rtl::tryStrToInt(replaceText).value_or(itHyperlink));
    } else if (rtl::sameText(tagString, dbField::ThumbNail)) {
        replaceText = "Thumbnail not yet supported.";
    }
}

std::string ItemTypeName(int itemType)
{
    switch (itemType) {
    case itFolder: return "Folder";
    case itHyperlink: return "Hyperlink";
    case itEmbeddedFile: return "Embedded File";
    case itHTML: return "HTML";
    case itImageLink: return "Image Link";
    default: return {};
    }
}

int ItemTypeForFile(const std::string &fileName)
{
    const std::string ext = ExtOf(fileName);
    for (const char *image : {".GIF", ".JPG", ".JPEG", ".PNG"})
        if (rtl::sameText(ext, image))
            return itImageLink;
    return itHyperlink;
}
