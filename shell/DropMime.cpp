#include "shell/DropMime.h"

#include "foundation/AppPaths.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "platform/Rtl.h"

#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <cstdio>

namespace {

// Browsers name the page a dragged selection came from in formats of their
// own: Chromium in "chromium/x-source-url", Firefox in "text/x-moz-url-priv".
constexpr const char *kSourceUrlFormats[] = {"chromium/x-source-url", "text/x-moz-url-priv"};
// Links with their titles, one address line followed by one title line:
// Firefox's "text/x-moz-url" (UTF-16) and Netscape's "_NETSCAPE_URL".
constexpr const char *kLinkTitleFormats[] = {"text/x-moz-url", "_NETSCAPE_URL"};
constexpr const char *kRichTextFormats[] = {"text/rtf", "text/richtext", "application/rtf", "application/x-rtf"};

// Firefox writes its private formats in UTF-16 (with or without a byte order
// mark), everything else sends UTF-8.
QString decodeForeignText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16).decode(bytes);
    if (bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes.at(1) == '\0')
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes);
    return QString::fromUtf8(bytes);
}

QStringList foreignLines(const QMimeData &mime, const char *format)
{
    QString text = decodeForeignText(mime.data(QLatin1String(format)));
    text.remove(QChar(u'\0'));
    return text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}

std::string toStd(const QByteArray &bytes) { return std::string(bytes.constData(), static_cast<size_t>(bytes.size())); }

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
    return {};
}

// The first address of the link formats that is no local file.
QString linkAddressOf(const QMimeData &mime, const QList<QUrl> &urls)
{
    for (const QUrl &url : urls)
        if (url.isValid() && !url.isLocalFile())
            return url.toString(QUrl::FullyEncoded);
    for (const char *format : kLinkTitleFormats)
        if (mime.hasFormat(QLatin1String(format))) {
            const QUrl url(foreignLines(mime, format).value(0).trimmed());
            if (url.isValid() && !url.isEmpty() && !url.isLocalFile())
                return url.toString(QUrl::FullyEncoded);
        }
    return {};
}

// An Internet shortcut names its target in section "InternetShortcut".
bool readInternetShortcut(const std::string &path, DroppedFormats &f)
{
    if (!rtl::endsText(".url", path))
        return false;
    const std::string target = IniFile(toQtPath(path)).readString("InternetShortcut", "URL");
    if (target.empty())
        return false;
    f.url = target;
    f.urlTitle = changeFileExt(extractFileName(path), "");
    return true;
}

bool isPictureFile(const std::string &path)
{
    static const char *const kinds[] = {"jpg", "jpeg", "png", "gif", "bmp", "webp", "tif", "tiff", "svg", "ico", "avif"};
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
    return false;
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
    if (mime.hasHtml() && !mime.html().isEmpty())
        f.ansiText = htmlClipboardData(toStd(mime.html().toUtf8()), sourceURLOf(mime));
    else
        f.ansiText = ansiPlain;
    for (const char *format : kRichTextFormats)
        if (mime.hasFormat(QLatin1String(format))) {
            f.richText = toStd(mime.data(QLatin1String(format)));
            break;
        }
    if (mime.hasFormat(QStringLiteral("text/csv")))
        f.csvText = toStd(mime.data(QStringLiteral("text/csv")));

    const QList<QUrl> urls = mime.hasUrls() ? mime.urls() : QList<QUrl>();
    for (const QUrl &url : urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            f.files.push_back(fromQtPath(url.toLocalFile()));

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
        // text as well; those drops are files, not a link.
        if (!shortcut && f.files.empty() && rtl::pos("://", ansiPlain) > 1)
            f.url = ansiPlain;
    }
    // A picture file that records the address it was saved from stands for
    // that image, as a browser's cache copy does.
    f.hasBitmap = hasImageFormat(mime)
                  || (!f.files.empty() && isPictureFile(f.files.front()) && !sourceUrlOfCacheFile(f.files.front()).empty());
    return f;
}
