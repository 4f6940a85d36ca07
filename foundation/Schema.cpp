/*
 * Creates the application's SQLite tables when they are missing and brings the Publishers table up
 * to its current layout when it is older. createOrUpgradeSchema walks a fixed table list. A table
 * with no recorded version is built inside a transaction by its create function, which also seeds
 * rows, and is then stamped with a major.minor version. Publishers alone has an upgrade chain:
 * each step, keyed by the version it starts from, alters the table and stamps the next version,
 * and steps repeat until the current version is reached. Both paths check the version again under
 * the write lock, so a second process doing the same work at once does not repeat a step.
 */
#include "foundation/Schema.h"

#include "foundation/IdGenerator.h"
#include "foundation/PasswordScramble.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringUtils.h"
#include "platform/database/SqliteDatabase.h"
#include "platform/database/SqliteTableVersion.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

Q_LOGGING_CATEGORY(lcSchema, "pelora.foundation.schema")

namespace {

// --- Seed templates ----------------------------------------------------------

constexpr const char *kPageHead = "<HTML><HEAD></HEAD><BODY>";
constexpr const char *kPageFoot = "</BODY></HTML>";
constexpr const char *kEmptyParagraph = "<DIV>&nbsp;</DIV>";

// Template for the preview of a single item. The <#ItemURL><#SourceURL> slot takes the two preview
// URL rows below.
constexpr const char *kPreviewRow = "<TABLE WIDTH=100% bgcolor=#ffff99 CELLSPACING=0>"
                                    "<TR><TD align=center colspan=2><strong><#ItemType></strong></TD></TR>"
                                    "<TR><TD width=100>Title</TD><TD bgcolor=#ffffcc><#Title></TD></TR>"
                                    "<#ItemURL><#SourceURL>"
                                    "<TR><TD width=100>Keywords</TD><TD bgcolor=#ffffcc><#Keywords></TD></TR>"
                                    "<TR><TD width=100>Categories</TD><TD bgcolor=#ffffcc><#Categories></TD></TR>"
                                    "<TR><TD width=100>Comments</TD><TD bgcolor=#ffffcc><#Comments></TD></TR>"
                                    "</TABLE><DIV>&nbsp;</DIV><DIV><#HTMLContent></DIV>";
constexpr const char *kPreviewSourceURL = "<TR><TD width=100>Source URL</TD><TD bgcolor=#ffffcc><#SourceURL></TD></TR>";
constexpr const char *kPreviewItemURL = "<TR><TD width=100>Item URL</TD><TD bgcolor=#ffffcc><#ItemURL></TD></TR>";

constexpr const char *kSimpleSourceURL
    = "<DIV><em><font size=-1>Source URL : <A HREF=\"<#SourceUrl>\" target=\"_blank\"><#SourceUrl></A></font></em></DIV>";
constexpr const char *kSimpleItemURL
    = "<DIV><em><font size=-1>Item URL : <A HREF=\"<#ItemUrl>\" target=\"_blank\"><#ItemUrl></A></font></em></DIV>";

// Per-style text from which seedOf builds one PublishStyles row. Every style shares the same
// preview columns.
struct StyleText
{
    const char *name;
    std::string header, footer;
    // Empty when a style has no separator between items; seedOf passes it through, and
    // createPublishStyles stores NULL for it.
    std::optional<std::string> separator;
    std::string item, sourceURL, itemURL;
};

// Pairs each PublishStyles column name with its value. The preview columns come from the shared
// constants, not from the style.
PublishStyleSeed seedOf(const StyleText &s)
{
    using namespace dbField;
    return {{DisplayName, s.name},
            {HTMLHeader, s.header},
            {HTMLFooter, s.footer},
            {HTMLItemSep, s.separator},
            {HTMLItemTemplate, s.item},
            {HTMLItemTplSrcURL, s.sourceURL},
            {HTMLItemTplItemURL, s.itemURL},
            {HTMLPrvHead, std::string(kPageHead)},
            {HTMLPrvFoot, std::string(kPageFoot)},
            {HTMLPrvRow, std::string(kPreviewRow)},
            {HTMLPrvSourceURL, std::string(kPreviewSourceURL)},
            {HTMLPrvItemURL, std::string(kPreviewItemURL)}};
}

std::vector<PublishStyleSeed> makeSeeds()
{
    const std::string head = kPageHead;
    // The footer adds poweredByLine before the closing page tags.
    const std::string foot = std::string(poweredByLine) + kPageFoot;
    // The table styles open a TABLE in their header, so their footer must close it before the same
    // closing lines.
    const std::string tableFoot = std::string("</TABLE>") + poweredByLine + kPageFoot;
    // Six seeded styles. Their order here is the order of their rows, and so of the ids they draw.
    const StyleText styles[] = {
        {"Simple", head, foot, kEmptyParagraph, "<DIV><#HTMLContent></DIV>", kSimpleSourceURL, kSimpleItemURL},
        {"Source URL", head, foot, kEmptyParagraph, "<DIV><#HTMLContent></DIV><#SourceURL>", kSimpleSourceURL,
         kSimpleItemURL},
        {"Reporter", head, foot, kEmptyParagraph,
         "<DIV><#Comments></DIV><BLOCKQUOTE><font size=-1><EM><DIV><#HTMLContent></DIV><#SourceURL></EM></font></BLOCKQUOTE>",
         "<DIV align=right>Source : <A HREF=\"<#SourceUrl>\" target=\"_blank\"><#SourceUrl></A></DIV>", kSimpleItemURL},
        {"Detailed", head, foot, kEmptyParagraph,
         "<DIV><#HTMLContent></DIV>"
         "<TABLE WIDTH=100% CELLSPACING=0>"
         "<TR><TD width=30>&nbsp;</TD><TD bgcolor=#ffff99><font size=-1>Title : <strong><#Title></strong></font></TD></TR>"
         "<#ItemURL><#SourceURL>"
         "<TR><TD width=30>&nbsp;</TD><TD bgcolor=#ffff99><font size=-1>Keywords : <#Keywords></font></TD></TR>"
         "<TR><TD width=30>&nbsp;</TD><TD bgcolor=#ffff99><font size=-1>Categories : <#Categories></font></TD></TR></TABLE>",
         "<TR><TD width=30>&nbsp;</TD><TD bgcolor=#ffff99><font size=-1>Source URL : <A HREF=\"<#SourceUrl>\" target=\"_blank\"><#SourceUrl></A></font></TD></TR>",
         "<TR><TD width=30>&nbsp;</TD><TD bgcolor=#ffff99><font size=-1>Item URL : <A HREF=\"<#ItemUrl>\" target=\"_blank\"><#ItemUrl></A></font></TD></TR>"},
        {"Blue", head + "<TABLE WIDTH=100% bgcolor=#edf5fc>", tableFoot, std::nullopt,
         "<TR><TD bgcolor=#316ac5 align=center><STRONG><FONT COLOR=#edf5fc><#Title></FONT></STRONG></TD></TR><#Sourceurl><TR><TD><#HTMLContent></TD></TR>",
         "<TR><TD bgcolor=#a4c4eb>Source URL - <A HREF=\"<#SourceURL>\" target=\"_blank\"><#SourceURL></A></TD></TR>",
         "<TR><TD bgcolor=#a4c4eb>Item URL - <A HREF=\"<#ItemURL>\" target=\"_blank\"><#ItemURL></A></TD></TR>"},
        {"Elegant", head + "<TABLE WIDTH=100% bgcolor=#c9c9d7>", tableFoot, std::nullopt,
         "<TR><TD bgcolor=#777891 align=center><STRONG><FONT COLOR=#ffffff face=\"Monotype Corsiva\" size=+2><#Title></FONT></STRONG></TD></TR><#Sourceurl><TR><TD><#HTMLContent></TD></TR>",
         "<TR><TD>Source URL - <A HREF=\"<#SourceURL>\" target=\"_blank\"><#SourceURL></A></TD></TR>",
         "<TR><TD>Item URL - <A HREF=\"<#ItemURL>\" target=\"_blank\"><#ItemURL></A></TD></TR>"},
    };
    std::vector<PublishStyleSeed> seeds;
    for (const auto &s : styles)
        seeds.push_back(seedOf(s));
    return seeds;
}

// --- Table definitions -------------------------------------------------------

// The Publishers columns of version 1.2; the upgrade rebuilds an older table
// into this form, 1.3 adds UseHTTPS to it and 1.4 SiteUName and SitePWD.
std::string publishersTable(const char *name)
{
    // The caller chooses the table name, so widenBlogID can build a copy under a temporary name
    // with the same columns.
    return std::string("CREATE TABLE ") + name
           + " (UniqueID integer, PublisherType integer, DisplayName VarChar(30), Host VarChar(50), "
             "Port integer, EndPoint VarChar(100), BlogID VarChar(100), UName VarChar(30), "
             "PWD VarChar(30), URL VarChar(100), SupportedAPI integer, BlogAdminURL VarChar(100), "
             "PRIMARY KEY (\"UniqueID\"));";
}

// Both the INSERT and the SELECT list these columns explicitly, so the copy in widenBlogID does
// not depend on column order.
constexpr const char *kPublishersColumns
    = "UniqueID, PublisherType, DisplayName, Host, Port, EndPoint, BlogID, UName, PWD, URL, "
      "SupportedAPI, BlogAdminURL";

// The tables that hold ids drawn from AutoNum.
const char *const kIdTables[] = {dbTable::PublishStyles, dbTable::Publishers, dbTable::Library, dbTable::WorkPad};

// Creates the counter that supplies UniqueID values, with its sequence set so that new ids come
// after every id already stored.
void createAutoNum(IdGenerator &helper)
{
    helper.execSql("CREATE TABLE AutoNum (dummy integer, auto_num integer PRIMARY KEY AUTOINCREMENT);");
    // The first id is 1001. A counter made again beside tables that already
    // hold ids starts after the highest of them, so no id is given twice.
    int64_t last = 1000;
    // Example: if Library already holds ids up to 1500 and the other tables hold less, last
    // becomes 1500 and the next AUTOINCREMENT row gets 1501. Tables that do not exist yet are
    // skipped.
    for (const char *table : kIdTables) {
        if (!tableExists(helper.database(), table))
            continue;
        SqliteStatement q(helper.database(), std::string("SELECT max(UniqueID) FROM ") + table);
        SqliteStatement::ResetGuard guard(q);
        // max() over an empty table returns one NULL row, which leaves last unchanged.
        if (q.step() && !q.isNull(0))
            last = std::max(last, q.columnInt64(0));
    }
    // Creating an AUTOINCREMENT table makes SQLite keep its counter in sqlite_sequence. Any
    // AutoNum row there is replaced so that only one row holds the value set here.
    helper.execSql("DELETE FROM sqlite_sequence WHERE name = 'AutoNum';\r\n"
                   "INSERT INTO sqlite_sequence (name, seq) VALUES ('AutoNum', "
                   + std::to_string(last) + ");");
}

void createItemCategories(IdGenerator &helper)
{
    helper.execSql("CREATE TABLE ItemCategories (Title VarChar(25));");
    // Seeds four default categories. Titles are spliced into the SQL unquoted, which works for
    // these fixed literals only.
    for (const char *title : {"Personal", "Business", "Fun", "Ideas"})
        helper.execSql(std::string("insert into ItemCategories values('") + title + "')");
}

void createPublishStyles(IdGenerator &helper)
{
    helper.execSql("CREATE TABLE PublishStyles (UniqueID integer, DisplayName VarChar(30), "
                   "HTMLHeader text, HTMLFooter text, HTMLItemSep text, HTMLItemTemplate text, "
                   "HTMLItemTplSrcURL text, HTMLItemTplItemURL text, HTMLPrvHead text, "
                   "HTMLPrvFoot text, HTMLPrvRow text, HTMLPrvSourceURL text, HTMLPrvItemURL text, "
                   "PRIMARY KEY (\"UniqueID\"));");
    // Each seed row takes a fresh id from AutoNum. That is why kTables creates AutoNum first.
    for (const auto &seed : publishStyleSeeds()) {
        std::vector<std::string> entries{dbField::UniqueID, std::to_string(helper.nextNumber(dbTable::AutoNum))};
        for (const auto &v : seed) {
            entries.push_back(v.column);
            // Values are quoted with sqlQuoted. A missing optional becomes the SQL keyword NULL,
            // not the text "NULL".
            entries.push_back(v.value ? sqlQuoted(*v.value) : "NULL");
        }
        // The true argument and the alternating column/value list are passed to buildFieldList,
        // which builds the column and value part of the INSERT.
        helper.execSql(std::string("INSERT INTO PublishStyles ") + buildFieldList(true, entries));
    }
}

void addUseHttps(IdGenerator &helper);
void addSiteLogin(IdGenerator &helper);

// Builds the 1.2 layout and then runs the 1.3 and 1.4 steps. A new table therefore gets the same
// columns as an upgraded one, matching the 1.4 version that kTables stamps.
void createPublishers(IdGenerator &helper)
{
    helper.execSql(publishersTable(dbTable::Publishers));
    addUseHttps(helper);
    addSiteLogin(helper);
}

// The content-item columns from Title on, shared by Library and WorkPad.
constexpr const char *kItemColumns
    = "Title VarChar(50), ItemURL VarChar(256), SourceURL VarChar(256), HTMLContent text, "
      "BlobContent blob, PreviewText VarChar(256), KeyWords VarChar(256), Categories VarChar(256), "
      "Comments text, ThumbNail blob, AutoGeneratePreview SmallInt DEFAULT 1, "
      "ShowIMGAsAnchor Smallint DEFAULT 0, PRIMARY KEY (\"UniqueID\")";

void createLibrary(IdGenerator &helper)
{
    helper.execSql(std::string("CREATE TABLE Library (UniqueID integer, ParentID integer, ItemType integer, "
                               "CreationDate TimeStamp, ModifiedDate TimeStamp, ")
                   + kItemColumns + ");");
    // Library and WorkPad index the same text columns with the same tokenizing rules, both taken
    // from the shared accessors below.
    createTextIndex(helper.database(), dbTable::Library, dbField::UniqueID, itemTextIndexColumns(),
                    itemTextIndexRules());
}

void createWorkPad(IdGenerator &helper)
{
    // The RecOrder index on RecordOrder is created in the same script as the table.
    helper.execSql(std::string("CREATE TABLE WorkPad (UniqueID integer, RecordOrder integer, ItemType integer, "
                               "LibraryID integer, IsModified SmallInt DEFAULT 0, "
                               "CreationDate TimeStamp, ModifiedDate TimeStamp, ")
                   + kItemColumns + ");\r\nCREATE INDEX \"RecOrder\" ON \"WorkPad\" (\"RecordOrder\");");
    createTextIndex(helper.database(), dbTable::WorkPad, dbField::UniqueID, itemTextIndexColumns(),
                    itemTextIndexRules());
}

// One entry of the creation list: the table name, the version stamped after creation, and the
// function that builds it.
struct TableDef
{
    const char *name;
    uint16_t major, minor;
    void (*create)(IdGenerator &);
};

// In this order: PublishStyles draws its seed ids from AutoNum.
const TableDef kTables[] = {
    {dbTable::AutoNum, 1, 0, createAutoNum},
    {dbTable::ItemCategories, 1, 0, createItemCategories},
    {dbTable::PublishStyles, 1, 0, createPublishStyles},
    {dbTable::Publishers, 1, 4, createPublishers},
    {dbTable::Library, 1, 0, createLibrary},
    {dbTable::WorkPad, 1, 0, createWorkPad},
};

// Runs a table's create function and stamps its version in one transaction. Either both take
// effect or neither does.
void createTable(IdGenerator &helper, const TableDef &def)
{
    SqliteDatabase &db = helper.database();
    withTransaction(db, [&] {
        // Under the write lock: the other process may have made it meanwhile.
        if (!helper.tableVersion(def.name).empty())
            return;
        def.create(helper);
        setTableVersion(db, def.name, def.major, def.minor);
    });
}

// --- Publishers upgrade ------------------------------------------------------

void addBlogAdminURL(IdGenerator &helper)
{
    helper.execSql("ALTER TABLE Publishers ADD BlogAdminURL VarChar(100);");
}

// SQLite cannot redefine a column, so the table is rebuilt with BlogID
// declared VarChar(100); rows and the other columns are copied as they are.
void widenBlogID(IdGenerator &helper)
{
    // Four statements in one script: create the copy, copy every row, drop the original, rename
    // the copy. The caller's transaction keeps the table from being seen half-rebuilt.
    helper.execSql(publishersTable("Publishers_Upgrade") + "\r\n" + "INSERT INTO Publishers_Upgrade ("
                   + kPublishersColumns + ") SELECT " + kPublishersColumns + " FROM Publishers;\r\n"
                   + "DROP TABLE Publishers;\r\n" + "ALTER TABLE Publishers_Upgrade RENAME TO Publishers;");
}

// The scheme of the endpoint. Rows already there keep NULL, which reads as
// the rule they were made under: https on port 443 only.
void addUseHttps(IdGenerator &helper)
{
    helper.execSql("ALTER TABLE Publishers ADD UseHTTPS SmallInt;");
}

// The site's own HTTP authentication in front of the blog, which the
// address no longer carries in clear. SitePWD is scrambled as PWD is; both
// stay NULL in rows already there, except where Host held them in clear
// ("user:password@host", which libcurl used as the URL's credentials):
// they move into the new columns, percent-decoded as libcurl read them,
// and the old text is overwritten in the file (secure_delete), not only
// unlinked.
void addSiteLogin(IdGenerator &helper)
{
    SqliteDatabase &db = helper.database();
    // These ALTERs also run from createPublishers on an empty table. In that case the SELECT below
    // finds nothing and the function returns early.
    helper.execSql("ALTER TABLE Publishers ADD SiteUName VarChar(100);\r\n"
                   "ALTER TABLE Publishers ADD SitePWD VarChar(100);");
    struct Moved
    {
        int64_t id;
        std::string host, user, password;
    };
    std::vector<Moved> moved;
    {
        // Only hosts containing '@' can carry credentials. Rows without one keep NULL in both new
        // columns.
        SqliteStatement q(db, "SELECT UniqueID, Host FROM Publishers WHERE Host LIKE '%@%'");
        SqliteStatement::ResetGuard guard(q);
        const auto decoded = [](const std::string &s) {
            const QByteArray bytes = QByteArray::fromPercentEncoding(
                QByteArray(s.data(), static_cast<qsizetype>(s.size())));
            const std::string raw(bytes.constData(), static_cast<size_t>(bytes.size()));
            // Bytes that form valid UTF-8 are converted with cp1252::fromUtf8Html. Any other bytes
            // are kept as they are.
            return cp1252::isValidUtf8(raw) ? cp1252::fromUtf8Html(raw) : raw;
        };
        while (q.step()) {
            const std::string host = q.columnText(1);
            // The split is at the last '@', so an '@' inside the user info stays with the
            // credentials. Example: "u:x%25y@h" gives host "h", user "u" and password "x%y" before
            // scrambling.
            const size_t at = host.rfind('@');
            const std::string userInfo = host.substr(0, at);
            const size_t colon = userInfo.find(':');
            // With no colon the password is empty and the whole user info becomes the user name,
            // because substr(0, npos) takes the whole string.
            std::string password = colon == std::string::npos ? std::string() : decoded(userInfo.substr(colon + 1));
            scramblePassword(password);
            moved.push_back({q.columnInt64(0), host.substr(at + 1), decoded(userInfo.substr(0, colon)), password});
        }
    }
    // Rows are gathered first and updated after the SELECT statement is reset, so the update never
    // runs while the query is still stepping over the table.
    if (moved.empty())
        return;
    // Turned on only when there is old text to overwrite.
    db.executeScript("PRAGMA secure_delete = 1;");
    SqliteStatement update(db, "UPDATE Publishers SET Host = ?1, SiteUName = ?2, SitePWD = ?3 WHERE UniqueID = ?4");
    for (const Moved &m : moved) {
        // The guard resets the one prepared UPDATE after each row so it can be bound and stepped
        // again.
        SqliteStatement::ResetGuard guard(update);
        update.bindText(1, m.host);
        update.bindText(2, m.user);
        update.bindText(3, m.password);
        update.bindInt(4, m.id);
        update.step();
    }
}

// One Publishers upgrade: the version it starts from, the version it stamps, and the change it
// applies.
struct UpgradeStep
{
    const char *from;
    uint16_t major, minor;
    void (*apply)(IdGenerator &);
};

// Each step's target is the next step's from, so the loop in upgradePublishers walks from any
// listed version up to kPublishersVersion.
const UpgradeStep kPublishersSteps[] = {
    {"1.0", 1, 1, addBlogAdminURL},
    {"1.1", 1, 2, widenBlogID},
    {"1.2", 1, 3, addUseHttps},
    {"1.3", 1, 4, addSiteLogin},
};
constexpr const char *kPublishersVersion = "1.4";

void upgradePublishers(IdGenerator &helper)
{
    SqliteDatabase &db = helper.database();
    std::string version = helper.tableVersion(dbTable::Publishers);
    // Versions are compared without regard to case. A table already at 1.4 skips the loop
    // entirely.
    while (!strings::equalsIgnoringCase(version, kPublishersVersion)) {
        const auto step = std::find_if(std::begin(kPublishersSteps), std::end(kPublishersSteps),
                                       [&](const UpgradeStep &s) {
                                           return strings::equalsIgnoringCase(s.from, version);
                                       });
        if (step == std::end(kPublishersSteps)) {
            // Written by another release, or by hand: nothing here knows how
            // to change it, and the columns we need may well be there.
            qCWarning(lcSchema, "Publishers has version %s, which this release does not know; left as it is",
                      version.c_str());
            return;
        }
        // Each step commits on its own. If a later step fails, the earlier ones stay applied and
        // are recorded by their version.
        withTransaction(db, [&] {
            // Under the write lock: the other process may have taken this step.
            if (!strings::equalsIgnoringCase(helper.tableVersion(dbTable::Publishers), step->from))
                return;
            step->apply(helper);
            setTableVersion(db, dbTable::Publishers, step->major, step->minor);
        });
        // The version is read again after the transaction, which covers a step that another
        // process took. Example: starting at "1.1", the loop applies widenBlogID, then
        // addUseHttps, then addSiteLogin, and ends at "1.4".
        const std::string next = helper.tableVersion(dbTable::Publishers);
        // A step that left the version unchanged would loop forever, so this case throws instead.
        if (strings::equalsIgnoringCase(next, version))
            throw SqliteError("The upgrade of Publishers from " + version + " did not advance", SQLITE_ERROR);
        version = next;
    }
}

} // namespace

// Tokenizing rules for the item text index, built once on first call and shared by every later
// call.
const TextIndexRules &itemTextIndexRules()
{
    static const TextIndexRules rules = [] {
        TextIndexRules r;
        // Bytes 1 to 32 separate words, which covers the control bytes and the space.
        for (int c = 1; c <= 32; ++c)
            r.separators += static_cast<char>(c);
        r.separators += "*+,-./:;<=>\\`\xA0";
        r.wordChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
        // Bytes 128 to 254 are word characters except 160, which is listed as a separator above.
        // This keeps the two sets apart. Byte 255 is in neither set.
        for (int c = 128; c <= 254; ++c) {
            if (c != 160)
                r.wordChars += static_cast<char>(c);
        }
        // Common words listed in upper case, which the index rules leave out.
        r.stopWords = {"A",  "AN",   "AND", "BE",   "FOR", "HOW", "IN",   "IS",   "IT",    "OF",  "ON",
                       "OR", "THAT", "THE", "THIS", "TO",  "WAS", "WHAT", "WHEN", "WHICH", "WHY", "WILL"};
        return r;
    }();
    return rules;
}

const std::vector<std::string> &itemTextIndexColumns()
{
    // The item columns whose text goes into the index. BlobContent, ThumbNail and the numeric
    // columns are left out.
    static const std::vector<std::string> columns = {dbField::Title,       dbField::ItemURL,     dbField::SourceURL,
                                                     dbField::HTMLContent, dbField::PreviewText, dbField::KeyWords,
                                                     dbField::Categories,  dbField::Comments};
    return columns;
}

const std::vector<PublishStyleSeed> &publishStyleSeeds()
{
    // A function-local static, so the seeds are built once, on first use, and C++ makes that first
    // initialization thread-safe.
    static const std::vector<PublishStyleSeed> seeds = makeSeeds();
    return seeds;
}

// Only missing tables are created. Of the existing tables, only Publishers is checked for an
// upgrade, and the others are left as they are.
void createOrUpgradeSchema(IdGenerator &helper)
{
    for (const auto &def : kTables) {
        // This unlocked check only skips work. createTable checks again under the lock before it
        // builds anything.
        if (helper.tableVersion(def.name).empty())
            createTable(helper, def);
        else if (strings::equalsIgnoringCase(def.name, dbTable::Publishers))
            upgradePublishers(helper);
    }
}

void createOrUpgradeSchema()
{
    // Uses the shared generator returned by idGenerator, for callers that have none of their own.
    createOrUpgradeSchema(*idGenerator());
}
