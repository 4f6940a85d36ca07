#include "shell/editor/EditorInsertions.h"

#include "foundation/UrlHelpers.h"
#include "foundation/ui/UiHelpers.h"
#include "platform/text/Cp1252.h"
#include "platform/widgets/MessageService.h"
#include "platform/text/StringUtils.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/editor/dialogs/AdvertiserConfigDialog.h"
#include "shell/editor/EditorCommandBinding.h"
#include "shell/editor/EditorWindow.h"

#include <QAction>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QUrl>

#include <cmath>
#include <limits>
#include <memory>

namespace InsertionCommands {

namespace {

// a * b / c in 64 bits, rounded to the nearest integer, halves away from zero.
int mulDiv(int a, int b, int c)
{
    return static_cast<int>(std::llround(static_cast<double>(int64_t{a} * b) / c));
}

std::string titleText(const EditorWindow &w)
{
    // Title and tags become part of the post: a character the code page
    // lacks goes in as its reference.
    return cp1252::fromUnicode(w.titleEdit()->text());
}

void insertAtCaret(EditorWindow &w, const std::string &html)
{
    w.htmlEditor()->insertHtmlAtCaret(html);
}

// A carried reference "&#N;" at `at`: its length, else 0.
size_t referenceAt(const std::string &s, size_t at)
{
    if (s.compare(at, 2, "&#") != 0)
        return 0;
    size_t i = at + 2;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    return i > at + 2 && i < s.size() && s[i] == ';' ? i + 1 - at : 0;
}

// A word as HTML text: markup characters become entities; a character
// carried as a reference stays the reference, which is already HTML.
std::string htmlText(const std::string &word)
{
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        if (const size_t n = referenceAt(word, i)) {
            out += word.substr(i, n);
            i += n - 1;
            continue;
        }
        switch (word[i]) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += word[i];
        }
    }
    return out;
}

// A word as one segment of an address: its UTF-8 bytes, percent-encoded
// except the unreserved characters.
std::string addressSegment(const std::string &word)
{
    return QUrl::toPercentEncoding(QString::fromUtf8(cp1252::toUtf8(word))).toStdString();
}

} // namespace

void splitTags(const std::string &text, std::vector<std::string> &list)
{
    list.clear();
    const std::string s = strings::trimmed(text);
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find(' ', start);
        if (end == std::string::npos)
            end = s.size();
        if (end > start)
            list.push_back(s.substr(start, end - start));
        start = end + 1;
    }
}

std::string technoratiTagsHtml(const std::string &s)
{
    std::vector<std::string> tags;
    splitTags(strings::replaceAll(s, ",", " "), tags);
    std::string html = "<!-- Technorati Tags -->Technorati Tags : ";
    for (size_t i = 0; i < tags.size(); ++i) {
        if (i > 0)
            html += ", ";
        // Encoded for where it goes, so that quotes and brackets in a tag
        // stay part of the tag and never become markup.
        html += std::string("<a href=\"") + kTagServiceURL + "/tag/" + addressSegment(tags[i])
                + "\" rel=\"tag\" target=\"_blank\">" + htmlText(tags[i]) + "</a>";
    }
    return html + "<!-- End Technorati Tags -->";
}

std::string kelvoraAdHtml(const std::string &c, const std::string &g, const std::string &k)
{
    const std::string ads = kKelvoraAdURL;
    return "<a href=\"" + ads + "/ads/ads.dll/click?client=" + c + "&GUID=" + g + "\" target=\"_blank\">"
           + "<img src=\"" + ads + "/ads/ads.dll/view?client=" + c + "&GUID=" + g + "&WIDTH=300&HEIGHT=75"
           + "&keywords=" + k + "\" border=\"0\" style=\"border:none;margin:4px;\" alt=\"" + kKelvoraAltText
           + "\" width=\"300\" height=\"75\" ismap=\"ismap\">" + "</a>";
}

std::string kelvoraDesignerUrl(const std::string &c, const std::string &title, const std::string &keywords)
{
    std::string url = std::string(kKelvoraAdURL) + "/ads/ads.dll/BannerDesigner?client=" + c;
    const std::string guid = urlEncode(title);
    if (!guid.empty())
        url += "&guid=" + guid;
    const std::string kw = urlEncode(keywords);
    if (!kw.empty())
        url += "&keywords=" + kw;
    return url;
}

std::string pBannerHtml()
{
    const std::string site = kProductSiteURL;
    return "<a href=\"" + site + "\"><img BORDER=0 alt=\"Download Pelora\" src=\"" + site
           + "/banners/Embedded.gif\"></a>";
}

void buildKelvoraBanner(EditorWindow &w, const std::string &title, std::string &html)
{
    html.clear();
    std::string c, kw;
    bool designer = false;
    {
        AdvertiserConfigDialog dialog(&w);
        if (dialog.exec() != BaseDialog::Accepted)
            return;
        c = cp1252::fromUnicode(dialog.partnerName());
        kw = cp1252::fromUnicode(dialog.keywords());
        designer = dialog.usesBannerDesigner();
    }
    if (c.empty())
        return;
    c = urlEncode(c);
    if (designer) {
        // The address goes to the browser as it is; the quotes the shell
        // needed on the original platform are not part of it.
        openInBrowser(kelvoraDesignerUrl(c, title, kw));
        return;
    }
    // The GUID is the one the window stamps its placeholders with (same
    // cut of the title, same clock).
    std::string g = "*__KelvoraGUID__*";
    w.fillAdPlaceholders(g, title);
    html = kelvoraAdHtml(c, g, kelvoraKeywords(kw));
}

QSize averageCharSize(const QFontMetrics &metrics)
{
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return QSize(metrics.horizontalAdvance(letters) / 52, metrics.height());
}

bool inputHtmlQuery(const std::string &caption, const std::string &prompt, std::string &value)
{
    auto form = std::make_unique<QDialog>(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    form->setObjectName(QStringLiteral("InputHTMLQuery"));
    form->setWindowTitle(cp1252::toUnicode(caption));
    const QSize units = averageCharSize(QFontMetrics(form->font()));
    const int w = units.width();
    const int h = units.height();
    const int clientWidth = mulDiv(180, w, 4);

    auto *label = new QLabel(cp1252::toUnicode(prompt), form.get());
    label->setWordWrap(true);
    label->setMaximumWidth(mulDiv(164, w, 4));
    label->move(mulDiv(8, w, 4), mulDiv(8, h, 8));
    label->adjustSize();

    auto *edit = new QLineEdit(form.get());
    edit->setObjectName(QStringLiteral("Edit"));
    // Unlike the standard input box, no limit of 255 characters: pasted
    // markup is often longer.
    edit->setMaxLength(std::numeric_limits<int>::max());
    edit->setGeometry(label->x(), label->geometry().bottom() + 1 + 5, mulDiv(164, w, 4), edit->sizeHint().height());
    edit->setText(cp1252::toUnicode(value));
    edit->selectAll();

    const int buttonTop = edit->geometry().bottom() + 1 + 15;
    const QSize buttonSize(mulDiv(50, w, 4), mulDiv(14, h, 8));
    auto *ok = new QPushButton(QStringLiteral("Ok"), form.get());
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setGeometry(QRect(QPoint(mulDiv(38, w, 4), buttonTop), buttonSize));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, form.get(), &QDialog::accept);
    // QDialog answers Esc with reject: Cancel.
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), form.get());
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setAutoDefault(false);
    cancel->setGeometry(QRect(QPoint(mulDiv(92, w, 4), buttonTop), buttonSize));
    QObject::connect(cancel, &QPushButton::clicked, form.get(), &QDialog::reject);

    form->setFixedSize(clientWidth, cancel->geometry().bottom() + 1 + 13);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        form->move(screen->availableGeometry().center() - form->rect().center());
    edit->setFocus();

    if (form->exec() != QDialog::Accepted)
        return false;
    // The user's markup: characters outside the code page stay as references.
    value = cp1252::fromUnicode(edit->text());
    return true;
}

void insertTechnoratiTags(EditorWindow &w)
{
    std::string s = strings::trimmed(cp1252::fromUnicode(w.tagsEdit()->text()));
    if (s.empty())
        s = strings::trimmed(titleText(w));
    if (s.empty()) {
        showMessage("Please enter some Tags for this post.");
        return;
    }
    insertAtCaret(w, technoratiTagsHtml(s));
}

void configureAdvertising(EditorWindow &w)
{
    std::string html;
    buildKelvoraBanner(w, titleText(w), html);
    if (!html.empty())
        insertAtCaret(w, html);
}

void insertHtml(EditorWindow &w)
{
    std::string text;
    if (inputHtmlQuery("Insert HTML", "Enter the HTML you want to insert.", text))
        insertAtCaret(w, text);
}

void toggleAdvertisingBanner(EditorWindow &w)
{
    insertAtCaret(w, pBannerHtml());
}

void openBannerDesigner(EditorWindow &) {}

void bindInsertionCommands(EditorWindow &w)
{
    struct Binding
    {
        const char *action;
        void (*handler)(EditorWindow &);
    };
    static const Binding bindings[] = {
        {"insertTechnoratiTags", insertTechnoratiTags},
        {"configureAdvertising", configureAdvertising},
        {"insertHtml", insertHtml},
        {"toggleAdvertisingBanner", toggleAdvertisingBanner},
        {"openBannerDesigner", openBannerDesigner},
    };
    for (const Binding &b : bindings)
        bindEditorAction(w, b.action, [&w, handler = b.handler] { handler(w); });
}

} // namespace InsertionCommands
