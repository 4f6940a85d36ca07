#include "shell/dropwindow/DropMime.h"

#include "foundation/AppPaths.h"
#include "platform/text/Cp1252.h"
#include "platform/system/IniFile.h"
#include "platform/text/StringUtils.h"

#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <cstdio>
#include <optional>
#include <string_view>

namespace {

// The page a dragged selection came from, where a program names it: older
// Chromium in "chromium/x-source-url", older Firefox in "text/x-moz-url-priv"
// (both still on their clipboards). The drags of Firefox ESR 153 and
// Chromium 156 name no page, but write every address of the selection
// absolute.
constexpr const char *kSourceUrlFormats[] = {"chromium/x-source-url", "text/x-moz-url-priv"};
// Links with their titles, one address line followed by one title line:
// Netscape's "_NETSCAPE_URL" (Firefox and Chromium) and Firefox's
// "text/x-moz-url" (UTF-16; Thunderbird still offers it).
constexpr const char *kLinkTitleFormats[] = {"text/x-moz-url", "_NETSCAPE_URL"};
// Firefox's link as two formats (UTF-16): the address and its title.
constexpr const char *kMozUrlData = "text/x-moz-url-data";
constexpr const char *kMozUrlDescription = "text/x-moz-url-desc";
constexpr const char *kRichTextFormats[] = {"text/rtf", "text/richtext", "application/rtf", "application/x-rtf"};

// Letters and digits of ASCII only, whatever the locale says.
bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiLetterOrDigit(char c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9');
}

// The Unicode encoding of text from another program, told by its byte-order
// mark, or UTF-16 told by the zero byte of its first character (Firefox
// writes its formats, and on some systems its HTML, in UTF-16 without a
// mark); none when neither tells.
std::optional<QStringConverter::Encoding> unicodeEncodingOf(const QByteArray &bytes)
{
    if (const auto bom = QStringConverter::encodingForData(bytes))
        return bom;
    if (bytes.size() >= 2 && bytes.at(0) != '\0' && bytes.at(1) == '\0')
        return QStringConverter::Utf16LE;
    if (bytes.size() >= 2 && bytes.at(0) == '\0' && bytes.at(1) != '\0')
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

QString decodeForeignText(const QByteArray &bytes)
{
    if (const auto encoding = unicodeEncodingOf(bytes))
        return QStringDecoder(*encoding).decode(bytes);
    return QString::fromUtf8(bytes);
}

// The character set a META tag of an HTML text declares ("<meta
// charset=...>", "<meta http-equiv=... content="text/html; charset=...">"),
// looked for where browsers look: in the document's first kilobytes.
QByteArray declaredCharset(const QByteArray &bytes)
{
    const QByteArray head = bytes.left(8192).toLower();
    for (qsizetype meta = head.indexOf("<meta"); meta >= 0; meta = head.indexOf("<meta", meta + 5)) {
        const qsizetype end = head.indexOf('>', meta);
        const QByteArray tag = head.mid(meta, end < 0 ? -1 : end - meta);
        const qsizetype key = tag.indexOf("charset");
        if (key < 0)
            continue;
        qsizetype i = key + 7;
        while (i < tag.size() && (tag.at(i) == ' ' || tag.at(i) == '\t'))
            ++i;
        if (i >= tag.size() || tag.at(i) != '=')
            continue;
        ++i;
        while (i < tag.size() && (tag.at(i) == ' ' || tag.at(i) == '\t' || tag.at(i) == '"' || tag.at(i) == '\''))
            ++i;
        const qsizetype start = i;
        while (i < tag.size()
               && (isAsciiLetterOrDigit(tag.at(i)) || tag.at(i) == '-' || tag.at(i) == '_' || tag.at(i) == '.'
                   || tag.at(i) == ':'))
            ++i;
        if (i > start)
            return tag.mid(start, i - start);
    }
    return {};
}

// Text/html as browsers read it: a byte-order mark first (UTF-16 without one
// told as for the other formats), then the character set the HTML declares,
// else UTF-8. The names browsers read as Windows-1252 (ISO-8859-1 and ASCII
// among them) go through the program's own code page.
QString decodeHtml(const QByteArray &bytes)
{
    if (const auto encoding = unicodeEncodingOf(bytes))
        return QStringDecoder(*encoding).decode(bytes);
    const QByteArray charset = declaredCharset(bytes);
    static const char *const windows1252[] = {"windows-1252", "cp1252",     "x-cp1252",    "iso-8859-1",
                                              "iso8859-1",    "iso_8859-1", "iso88591",    "latin1",
                                              "l1",           "cp819",      "ibm819",      "us-ascii",
                                              "ascii",        "iso-ir-100", "csisolatin1", "ansi_x3.4-1968"};
    for (const char *name : windows1252)
        if (charset == name)
            return cp1252::toUnicodeRaw(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    // A declared UTF-16 cannot be true of bytes without zeros: UTF-8, as
    // browsers take it. Nor can any encoding that reads the declaration's
    // own ASCII as other characters (UTF-32, UCS-2 by another name, EBCDIC).
    if (!charset.isEmpty() && !charset.startsWith("utf-16") && charset != "utf-8" && charset != "utf8") {
        QStringDecoder decoder(charset.constData());
        const QByteArrayView probe("<meta charset=");
        if (decoder.isValid() && QString(QStringDecoder(charset.constData()).decode(probe)) == QLatin1String(probe))
            return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

QStringList foreignLines(const QMimeData &mime, const char *format)
{
    QString text = decodeForeignText(mime.data(QLatin1String(format)));
    text.remove(QChar(u'\0'));
    return text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}

std::string toStd(const QByteArray &bytes)
{
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// UTF-8, as the HTML clipboard format wants it.
std::string sourceURLOf(const QMimeData &mime)
{
    for (const char *format : kSourceUrlFormats)
        if (mime.hasFormat(QLatin1String(format))) {
            const QString url = foreignLines(mime, format).value(0).trimmed();
            if (!url.isEmpty())
                return toStd(url.toUtf8());
        }
    return {};
}

// The title a link format gives to this address; empty when none does.
std::string linkTitleOf(const QMimeData &mime, const QString &address)
{
    for (const char *format : kLinkTitleFormats) {
        if (!mime.hasFormat(QLatin1String(format)))
            continue;
        const QStringList lines = foreignLines(mime, format);
        for (qsizetype i = 0; i + 1 < lines.size(); i += 2)
            if (QUrl(lines[i].trimmed()) == QUrl(address))
                return cp1252::fromUnicode(lines[i + 1].trimmed());
    }
    if (mime.hasFormat(QLatin1String(kMozUrlData)) && mime.hasFormat(QLatin1String(kMozUrlDescription))
        && QUrl(foreignLines(mime, kMozUrlData).value(0).trimmed()) == QUrl(address))
        return cp1252::fromUnicode(foreignLines(mime, kMozUrlDescription).value(0).trimmed());
    return {};
}

// The first address of the link formats that is no local file. An address
// inside a mail program is taken only when there is no other: the
// extraction then takes a file the drag offers, or refuses the drop.
QString linkAddressOf(const QMimeData &mime, const QList<QUrl> &urls)
{
    QList<QUrl> candidates;
    for (const QUrl &url : urls)
        if (url.isValid() && !url.isRelative() && !url.isLocalFile())
            candidates.append(url);
    for (const char *format : {kLinkTitleFormats[0], kLinkTitleFormats[1], kMozUrlData})
        if (mime.hasFormat(QLatin1String(format))) {
            const QUrl url(foreignLines(mime, format).value(0).trimmed());
            if (url.isValid() && !url.isRelative() && !url.isLocalFile())
                candidates.append(url);
        }
    for (const QUrl &url : candidates)
        if (!isMailProgramAddress(toStd(url.toString(QUrl::FullyEncoded).toUtf8())))
            return url.toString(QUrl::FullyEncoded);
    return candidates.isEmpty() ? QString() : candidates.front().toString(QUrl::FullyEncoded);
}

// The addresses of a URI list: one a line, and a line that starts with "#"
// is a comment (RFC 2483). KDE programs send the same list under a name of
// their own.
QList<QUrl> uriListOf(const QMimeData &mime)
{
    QList<QUrl> urls;
    for (const char *format : {"text/uri-list", "application/x-kde4-urilist"}) {
        if (!mime.hasFormat(QLatin1String(format)))
            continue;
        for (QByteArray line : mime.data(QLatin1String(format)).split('\n')) {
            line.replace('\0', QByteArray());
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const QUrl url = QUrl::fromEncoded(line);
            if (url.isValid())
                urls.append(url);
        }
        if (!urls.isEmpty())
            break;
    }
    return urls;
}

// Files a drag names without a URI list: GNOME's file list ("copy" or "cut",
// then one address a line) and the file Firefox and Thunderbird offer
// (a path or a file address).
QStringList otherFilesOf(const QMimeData &mime)
{
    QStringList files;
    if (mime.hasFormat(QStringLiteral("x-special/gnome-copied-files"))) {
        const QStringList lines = foreignLines(mime, "x-special/gnome-copied-files");
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QUrl url(lines[i].trimmed());
            if (url.isLocalFile() && !url.toLocalFile().isEmpty())
                files.append(url.toLocalFile());
        }
    }
    if (files.isEmpty() && mime.hasFormat(QStringLiteral("application/x-moz-file")))
        for (const QString &raw : foreignLines(mime, "application/x-moz-file")) {
            const QString line = raw.trimmed();
            if (line.startsWith(QLatin1Char('/')))
                files.append(line);
            else if (const QUrl url(line); url.isLocalFile() && !url.toLocalFile().isEmpty())
                files.append(url.toLocalFile());
        }
    return files;
}

// A plain text that is one address and nothing else: a scheme, "://", and
// no blank or line break anywhere.
bool isOneAddress(const std::string &text)
{
    const size_t separator = std::string_view(text).find("://");
    if (separator == std::string_view::npos || separator == 0)
        return false;
    if (!isAsciiLetter(text[0]))
        return false;
    for (size_t i = 1; i < separator; ++i) {
        const char c = text[i];
        if (!isAsciiLetterOrDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= 32)
            return false;
    return true;
}

// An Internet shortcut names its target in section "InternetShortcut".
bool readInternetShortcut(const std::string &path, DroppedFormats &f)
{
    if (!strings::endsWithIgnoringCase(path, ".url"))
        return false;
    const std::string target = IniFile(toQtPath(path)).readString("InternetShortcut", "URL");
    if (target.empty())
        return false;
    f.url = target;
    f.urlTitle = withExtension(pathFileName(path), "");
    return true;
}

bool isPictureFile(const std::string &path)
{
    static const char *const kinds[] = {"jpg", "jpeg", "png", "gif", "bmp", "webp",
                                        "tif", "tiff", "svg", "ico", "avif"};
    const QString suffix = QFileInfo(toQtPath(path)).suffix().toLower();
    for (const char *kind : kinds)
        if (suffix == QLatin1String(kind))
            return true;
    return false;
}

bool hasImageFormat(const QMimeData &mime)
{
    if (mime.hasImage())
        return true;
    for (const QString &format : mime.formats())
        if (format.startsWith(QLatin1String("image/")))
            return true;
    // Chromium offers a dragged picture's bytes as an octet stream.
    const QByteArray bytes = mime.data(QStringLiteral("application/octet-stream")).left(8);
    return bytes.startsWith("\x89PNG") || bytes.startsWith("\xff\xd8\xff") || bytes.startsWith("GIF8");
}

} // namespace

std::string htmlClipboardData(const std::string &fragmentUtf8, const std::string &sourceURLUtf8)
{
    // The header is a line of its own per key: a line break in an address
    // from another program must not shift the lines after it.
    std::string source;
    for (char c : sourceURLUtf8)
        if (c != '\r' && c != '\n')
            source += c;
    // A fragment that marks itself keeps its own markers: a second pair
    // around it would end the fragment at its inner end marker.
    const bool marked = fragmentUtf8.find("<!--EndFragment") != std::string::npos;
    const std::string prefix = marked ? "<html><body>\r\n" : "<html><body>\r\n<!--StartFragment-->";
    const std::string suffix = marked ? "\r\n</body></html>" : "<!--EndFragment-->\r\n</body></html>";
    auto header = [&](size_t startHTML, size_t endHTML, size_t startFragment, size_t endFragment) {
        char buf[256];
        std::snprintf(buf, sizeof buf,
                      "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\n"
                      "EndFragment:%010zu\r\nStartSelection:%010zu\r\nEndSelection:%010zu\r\n",
                      startHTML, endHTML, startFragment, endFragment, startFragment, endFragment);
        return std::string(buf) + "SourceURL:" + source + "\r\n";
    };
    // The numbers have a fixed width, so the header's length is known first.
    const size_t startHTML = header(0, 0, 0, 0).size();
    const size_t startFragment = startHTML + prefix.size();
    const size_t endFragment = startFragment + fragmentUtf8.size();
    const size_t endHTML = endFragment + suffix.size();
    return header(startHTML, endHTML, startFragment, endFragment) + prefix + fragmentUtf8 + suffix;
}

DroppedFormats droppedFormatsFromMime(const QMimeData &mime)
{
    DroppedFormats f;
    const bool plain = mime.hasFormat(QStringLiteral("text/plain"))
                       || mime.hasFormat(QStringLiteral("text/plain;charset=utf-8"));
    const QString text = plain ? mime.text() : QString();
    const std::string ansiPlain = cp1252::fromUnicode(text);
    if (plain)
        f.unicodeText = toStd(text.toUtf8());
    // The HTML clipboard format takes the place of the plain ANSI text, as it
    // does in the text format of the drop target the extraction expects.
    QString html;
    if (mime.hasHtml()) {
        html = decodeHtml(mime.data(QStringLiteral("text/html")));
        html.remove(QChar(u'\0'));
    }
    if (!html.isEmpty())
        f.ansiText = htmlClipboardData(toStd(html.toUtf8()), sourceURLOf(mime));
    else
        f.ansiText = ansiPlain;
    for (const char *format : kRichTextFormats)
        if (mime.hasFormat(QLatin1String(format))) {
            f.richText = toStd(mime.data(QLatin1String(format)));
            break;
        }
    if (mime.hasFormat(QStringLiteral("text/csv")))
        f.csvText = toStd(mime.data(QStringLiteral("text/csv")));

    const QList<QUrl> urls = uriListOf(mime);
    for (const QUrl &url : urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            f.files.push_back(fromQtPath(url.toLocalFile()));
    if (f.files.empty())
        for (const QString &file : otherFilesOf(mime))
            f.files.push_back(fromQtPath(file));

    const QString address = linkAddressOf(mime, urls);
    if (!address.isEmpty()) {
        f.url = toStd(address.toUtf8());
        f.urlTitle = linkTitleOf(mime, address);
    } else {
        bool shortcut = false;
        for (const std::string &file : f.files)
            if ((shortcut = readInternetShortcut(file, f)))
                break;
        // File managers of this system put the file addresses into the plain
        // text as well; those drops are files, not a link. A sentence or a
        // paragraph that mentions an address is text.
        const std::string trimmedPlain = strings::trimmed(ansiPlain);
        if (!shortcut && f.files.empty() && isOneAddress(trimmedPlain))
            f.url = trimmedPlain;
    }
    // A picture file that records the address it was saved from stands for
    // that image, as a browser's cache copy does.
    f.hasBitmap = hasImageFormat(mime)
                  || (!f.files.empty() && isPictureFile(f.files.front())
                      && !sourceUrlOfCacheFile(f.files.front()).empty());
    return f;
}
