// Opening a 5 MB post in a shown window: through the editing component (the
// call that Get Post and a new document make) or through a bare
// QWebEngineView with nothing but design mode switched on. Both first bring
// the engine up with an empty document, then time the large one: to an
// editable document, and the longest gap of a 10 ms timer in the GUI thread
// from the start of the load until a second after it is editable (the work
// that follows a load counts too).
//
//   large_post_open bare|component [megabytes]
//
// Prints "editable_ms N" and "stall_ms N"; bench/large_post_open.py runs both
// and prints the ratios.
#include "platform/Cp1252.h"
#include "platform/editing/ProfDHTMLEdit.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// A blog post of about `megabytes` MB in UTF-8: headings, paragraphs with
// inline formatting and links, lists, tables and comments.
QByteArray largePost(int megabytes)
{
    QByteArray body;
    body.reserve(megabytes * 1024 * 1024 + 4096);
    for (int i = 0; body.size() < megabytes * 1024 * 1024; ++i) {
        const QByteArray n = QByteArray::number(i);
        body += "<h2>Section " + n + "</h2>";
        body += "<p>A paragraph with <b>bold</b>, <i>italic</i> and a <a href=\"http://example.invalid/p" + n
                + "\">link</a>; caf\xC3\xA9 cr\xC3\xA8me, \xE2\x82\xAC 5 and \xCE\xB1\xCE\xB2.</p>";
        body += "<ul><li>one</li><li>two</li></ul><!-- note " + n + " -->";
        body += "<table border=\"1\"><tr><td>a</td><td>b</td></tr></table>";
    }
    return "<html><head><title>Post</title></head><body>" + body + "</body></html>";
}

// The longest gap between two ticks of a 10 ms timer.
class StallWatch : public QObject
{
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_timer.start();
    }
    qint64 longest()
    {
        m_longest = std::max(m_longest, m_clock.elapsed());
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

// Serves one document under bench: addresses; setHtml() stops at 2 MB.
class Handler : public QWebEngineUrlSchemeHandler
{
public:
    QByteArray bytes;
    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        auto *buffer = new QBuffer(job);
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        job->reply("text/html;charset=utf-8", buffer);
    }
};

QElapsedTimer g_clock;
StallWatch *g_stalls = nullptr;

// Waits a second past the editable document, then reports both figures.
void finish(qint64 editableMs)
{
    QTimer::singleShot(1000, [editableMs] {
        std::printf("editable_ms %lld\nstall_ms %lld\n", editableMs, g_stalls->longest());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
}

int runBare(const QByteArray &post)
{
    auto *handler = new Handler;
    QWebEngineProfile profile;
    profile.installUrlSchemeHandler("bench", handler);
    QWebEnginePage *page = new QWebEnginePage(&profile);
    QWebEngineView view;
    view.setPage(page);
    view.resize(783, 533);
    view.show();
    int loads = 0;
    QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool ok) {
        if (!ok)
            QCoreApplication::exit(1);
        page->runJavaScript(QStringLiteral("document.designMode = 'on'"), [&](const QVariant &) {
            if (++loads == 1) {
                handler->bytes = post;
                g_stalls->start();
                g_clock.start();
                page->load(QUrl(QStringLiteral("bench:post")));
            } else {
                finish(g_clock.elapsed());
            }
        });
    });
    handler->bytes = "<html><head><title></title></head><body></body></html>";
    page->load(QUrl(QStringLiteral("bench:blank")));
    const int status = QApplication::exec();
    delete page;
    return status;
}

int runComponent(const QByteArray &post)
{
    const std::string html = cp1252::fromUtf8Html(post.toStdString());
    TProfDHTMLEdit edit;
    edit.resize(783, 533);
    edit.show();
    QObject::connect(&edit, &TProfDHTMLEdit::created, &edit, [&] {
        g_stalls->start();
        g_clock.start();
        if (!edit.setDocumentHtml(html))
            QCoreApplication::exit(1);
        else
            finish(g_clock.elapsed());
    }, Qt::QueuedConnection);
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    registerEditingScheme();
    QWebEngineUrlScheme scheme("bench");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const bool bare = argc > 1 && QByteArray(argv[1]) == "bare";
    const int megabytes = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const QByteArray post = largePost(megabytes);
    StallWatch stalls;
    g_stalls = &stalls;
    return bare ? runBare(post) : runComponent(post);
}
