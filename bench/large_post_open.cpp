// Opening a large post in a shown window, by every road the program has and
// against the engine given the same HTML with nothing of ours around it.
// Each first brings the engine up with an empty document, then times the
// large one: to an editable document, and the longest gap of a 10 ms timer in
// the GUI thread from the start of the load until a second after it is
// editable (the work that follows a load counts too).
//
//   large_post_open MODE [megabytes]
//
//   file            a bare QWebEngineView loads the post as a local file of a
//                   private folder and switches design mode on: the yardstick
//   file-readonly   the same without design mode
//   scheme          the bare view fed through a URL scheme handler of its own
//   component       the editing component handed the HTML (a new document)
//   open            the editing component loading the post's file (File Open)
//   fetch           Get Post: the post comes through an XML-RPC call to a
//                   loopback server first, then goes to the component
//
// Then the caret goes to the end of the document, and a second later one
// character ("x") is typed: the time from it to the first frame the view
// paints after it, and the longest GUI gap of the 6 s that follow (the copy
// the component keeps for a crash is read a moment after a change). The
// caret does not blink, so a frame after the character is the character's.
//
// Prints "editable_ms N", "stall_ms N", "key_paint_ms N", "typed 0|1" and
// "edit_stall_ms N", and for the component "modified_read_ms N" (the
// modified flag read 1.5 s after the change); bench/large_post_open.py runs the modes interleaved and
// prints medians and ratios. With LARGE_POST_TRACE=N in the environment, the
// program also writes to stderr every GUI-thread event that takes 20 ms or
// more, and, whenever the GUI thread has run no event for N ms, its kernel
// state (running or waiting for a processor, sleeping, waiting in the
// kernel) and its stack: the evidence of what a stall is made of.
//
// With LARGE_POST_INPUT_MS=N (an X server and xdotool needed), the user
// works while the post loads: from the first frame the view paints after
// the load began, a thread of the bench's own has xdotool click the middle of
// the view and press a key every N ms, real X input that a busy GUI thread
// cannot hold back. The program then prints "first_key_ms N" (from the
// load's start to the first typed key the page took, -1 when none came in
// 120 s), "keys_sent N" and "keys_seen N" (in the 120 s, or until 3 s after
// the first), and ends without the single-key figures above. With
// LARGE_POST_INPUT_AFTER set as well, the input starts only once the post is
// editable: what the load itself does to input, told apart from typing.
#include "LoopbackAnswerServer.h"
#include "platform/text/Cp1252.h"
#include "platform/text/HtmlEscape.h"
#include "platform/editing/HtmlEditor.h"
#include "store_publishing/xmlrpc/XmlRpcClient.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QLabel>
#include <QVBoxLayout>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <execinfo.h>
#include <functional>
#include <memory>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// A blog post of about `megabytes` MB in UTF-8, as its head declares (a file
// that declares nothing is read in the program's code page, and the bare
// view would read other text): headings, paragraphs with inline formatting
// and links, lists, tables and comments.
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
    return "<html><head><meta charset=\"utf-8\"><title>Post</title></head><body>" + body + "</body></html>";
}

// The longest gap between two ticks of a 10 ms timer.
class StallWatch : public QObject
{
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this,
                         [this] { m_longest = std::max(m_longest, m_clock.restart()); });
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

// The time from one character typed to the first frame the view paints
// after it. The character goes in by the engine's own typing command (what a
// key press runs), from the page's isolated world: the engine drops key
// events sent to an off-screen window now and then, so a key could not be
// timed in every run.
class KeyPaint : public QObject
{
public:
    explicit KeyPaint(QWebEngineView *view)
        : m_view(view)
    {}
    void press()
    {
        QWidget *target = m_view->focusProxy() ? m_view->focusProxy() : m_view;
        target->installEventFilter(this);
        m_painted = -1;
        m_clock.start();
        m_view->page()->runJavaScript(QStringLiteral("document.execCommand('insertText', false, 'x')"),
                                      QWebEngineScript::ApplicationWorld);
    }
    qint64 painted() const { return m_painted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_painted < 0 && m_clock.isValid())
            m_painted = m_clock.elapsed();
        return QObject::eventFilter(watched, event);
    }

private:
    QWebEngineView *m_view;
    QElapsedTimer m_clock;
    qint64 m_painted = -1;
};

// Real input while the post loads: see LARGE_POST_INPUT_MS above.
class LoadInput : public QObject
{
public:
    LoadInput(QWebEngineView *view, int intervalMs)
        : QObject(view)
        , m_view(view)
        , m_interval(intervalMs)
    {}
    ~LoadInput() override { stopSending(); }

    // The load starts now: the keys follow the view's first frame.
    void begin()
    {
        m_clock.start();
        const QPoint at = m_view->mapToGlobal(m_view->rect().center());
        m_sender = std::thread([this, at] { send(at); });
        if (QWidget *target = m_view->focusProxy())
            target->installEventFilter(this);
        m_view->installEventFilter(this);
        // A view that never paints a frame still gets the input.
        QTimer::singleShot(5000, this, [this] { m_go = true; });
        poll();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_go = true;
        return QObject::eventFilter(watched, event);
    }

private:
    void send(QPoint at)
    {
        while (!m_go && !m_stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::string click = "xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y())
                                  + " click 1 key q";
        auto next = std::chrono::steady_clock::now();
        while (!m_stop) {
            if (std::system(click.c_str()) == 0)
                ++m_sent;
            next += std::chrono::milliseconds(m_interval);
            std::this_thread::sleep_until(next);
        }
    }

    void stopSending()
    {
        m_stop = true;
        if (m_sender.joinable())
            m_sender.join();
    }

    // The page counts the inputs of its current document (a listener put in
    // by the first question that reaches it); the questions queue behind
    // whatever the page is doing, as keys do. A question asked while the
    // page changes documents may never be answered: a timer asks again and
    // ends the run whatever the page does.
    void poll()
    {
        auto *ticks = new QTimer(this);
        QObject::connect(ticks, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.elapsed();
            if ((m_firstKey >= 0 && now > m_firstKey + 3000) || now > 120000) {
                stopSending();
                std::printf("first_key_ms %lld\nkeys_sent %d\nkeys_seen %d\n", m_firstKey, m_sent.load(), m_seen);
                std::fflush(stdout);
                QCoreApplication::exit(0);
                return;
            }
            if (m_askedAt >= 0 && now < m_askedAt + 2000)
                return;
            m_askedAt = now;
            const QString script = QStringLiteral(
                "(function () { if (!document.benchInputs) { document.benchInputs = { n: 0 };"
                " document.addEventListener('input', () => ++document.benchInputs.n, true); }"
                " return document.benchInputs.n; })()");
            m_view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [this](const QVariant &v) {
                m_askedAt = -1;
                const int seen = v.toInt();
                if (seen > 0 && m_firstKey < 0)
                    m_firstKey = m_clock.elapsed();
                m_seen = std::max(m_seen, seen);
            });
        });
        ticks->start(50);
    }

    QWebEngineView *m_view;
    int m_interval;
    QElapsedTimer m_clock;
    std::thread m_sender;
    std::atomic<bool> m_go{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_sent{0};
    qint64 m_firstKey = -1;
    qint64 m_askedAt = -1;
    int m_seen = 0;
};

// The interval of real input during the load, 0 for none.
int loadInputInterval()
{
    return qEnvironmentVariableIntValue("LARGE_POST_INPUT_MS");
}

// Waits a second past the editable document and reports the load's
// figures; then puts the caret at the end, presses one key a second later and
// reports when it was painted and the longest gap of the 6 s that follow
// (what the program does after a change of a large document: the copy kept
// for a crash, state pushes). `edited` answers whether the document took
// the character.
void finish(qint64 editableMs, QWebEngineView *view, const std::function<void()> &placeCaret,
            const std::function<bool()> &edited, const std::function<void()> &probe = {});

// Gives the page the keyboard focus and waits until it has it (the engine
// takes focus asynchronously: a key before that is lost), then `then`.
void focusPage(QWebEngineView *view, int tries, const std::function<void()> &then)
{
    view->window()->activateWindow();
    view->setFocus(Qt::OtherFocusReason);
    if (QWidget *input = view->focusProxy())
        input->setFocus(Qt::OtherFocusReason);
    view->page()->runJavaScript(QStringLiteral("document.hasFocus()"), QWebEngineScript::ApplicationWorld,
                                [view, tries, then](const QVariant &focused) {
                                    if (focused.toBool() || tries <= 0) {
                                        QTimer::singleShot(200, then);
                                        return;
                                    }
                                    QTimer::singleShot(200, [view, tries, then] { focusPage(view, tries - 1, then); });
                                });
}

void finish(qint64 editableMs, QWebEngineView *view, const std::function<void()> &placeCaret,
            const std::function<bool()> &edited, const std::function<void()> &probe)
{
    QTimer::singleShot(1000, [=] {
        std::printf("editable_ms %lld\nstall_ms %lld\n", editableMs, g_stalls->longest());
        std::fflush(stdout);
        placeCaret();
        focusPage(view, 50, [=] {
            auto *key = new KeyPaint(view);
            g_stalls->start();
            key->press();
            // A small read while the page may still be busy with the
            // change (the copy kept for a crash is taken a second after it).
            // The report below waits for the probe: it ends the program,
            // which a wait of the probe would not survive.
            auto probing = std::make_shared<bool>(false);
            if (probe)
                QTimer::singleShot(1500, [probe, probing] {
                    *probing = true;
                    probe();
                    *probing = false;
                });
            // The gaps of the 6 s after the edit; the paint is waited for
            // up to a minute (a large post takes seconds).
            auto report = std::make_shared<std::function<void()>>();
            *report = [=] {
                if (*probing) {
                    QTimer::singleShot(100, *report);
                    return;
                }
                const qint64 longest = g_stalls->longest();
                QElapsedTimer waited;
                waited.start();
                while (key->painted() < 0 && waited.elapsed() < 54000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                std::printf("key_paint_ms %lld\n", key->painted());
                std::fflush(stdout);
                std::printf("typed %d\nedit_stall_ms %lld\n", edited() ? 1 : 0, longest);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            };
            QTimer::singleShot(6000, *report);
        });
    });
}

// The window around the document: a line of text above it, as every window
// of the program has (its first paint has loaded the fonts before a load).
QWidget *frame(QWidget *document)
{
    auto *window = new QWidget;
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("A post of a few megabytes")));
    layout->addWidget(document, 1);
    window->resize(783, 553);
    return window;
}

// The bare view: a page with scripts off and design mode switched on from an
// isolated world once the load has finished (not with `design` false). With
// `asFile` the post is a file of a private folder (as the component hands
// it over), else a scheme handler of the bench's own serves it.
int runBare(const QByteArray &post, bool asFile, bool design)
{
    auto *handler = new Handler;
    QWebEngineProfile profile;
    profile.installUrlSchemeHandler("bench", handler);
    QWebEnginePage *page = new QWebEnginePage(&profile);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    auto *view = new QWebEngineView;
    view->setPage(page);
    std::unique_ptr<QWidget> window(frame(view));
    window->show();
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/bench-post-XXXXXX"));
    auto fileUrl = [&](const QByteArray &bytes, const char *name) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            QCoreApplication::exit(1);
        return QUrl::fromLocalFile(path);
    };
    const QString designScript = design ? QStringLiteral("document.designMode = 'on'") : QStringLiteral("0");
    int loads = 0;
    QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool ok) {
        if (!ok)
            QCoreApplication::exit(1);
        page->runJavaScript(designScript, QWebEngineScript::ApplicationWorld, [&](const QVariant &) {
            if (++loads == 1) {
                g_stalls->start();
                g_clock.start();
                if (loadInputInterval() > 0)
                    (new LoadInput(view, loadInputInterval()))->begin();
                if (asFile) {
                    page->load(fileUrl(post, "post.html"));
                } else {
                    handler->bytes = post;
                    page->load(QUrl(QStringLiteral("bench:post")));
                }
            } else if (loadInputInterval() <= 0) {
                finish(
                    g_clock.elapsed(), view,
                    [page] {
                        page->runJavaScript(QStringLiteral(
                                                "(function () { const r = document.createRange();"
                                                " r.selectNodeContents(document.body); r.collapse(false);"
                                                " getSelection().removeAllRanges(); getSelection().addRange(r); })()"),
                                            QWebEngineScript::ApplicationWorld);
                    },
                    [page, design] {
                        // Read-only, the key changes nothing: its frame is what
                        // was timed.
                        if (!design)
                            return true;
                        bool done = false;
                        page->runJavaScript(QStringLiteral("document.body.lastChild.textContent.endsWith('x')"),
                                            QWebEngineScript::ApplicationWorld,
                                            [&done](const QVariant &v) { done = v.toBool() ? true : done; });
                        QElapsedTimer t;
                        t.start();
                        while (!done && t.elapsed() < 60000)
                            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                        return done;
                    });
            }
        });
    });
    const QByteArray blank = "<html><head><title></title></head><body></body></html>";
    if (asFile) {
        page->load(fileUrl(blank, "blank.html"));
    } else {
        handler->bytes = blank;
        page->load(QUrl(QStringLiteral("bench:blank")));
    }
    const int status = QApplication::exec();
    window.reset();
    delete page;
    return status;
}

void reportComponent(HtmlEditor *edit)
{
    edit->timeout = 120;
    finish(
        g_clock.elapsed(), edit->findChild<QWebEngineView *>(), [edit] { edit->placeCaret(CaretPlace::DocumentEnd); },
        [edit] { return edit->isModified(); },
        [edit] {
            // The modified flag, with the 5 s the editor window gives a
            // read: "modified_read_ms -1" when it did not answer in time.
            edit->timeout = 5;
            QElapsedTimer t;
            t.start();
            bool answered = true;
            try {
                edit->isModified();
            } catch (const EditingError &) {
                answered = false;
            }
            std::printf("modified_read_ms %lld\n", answered ? t.elapsed() : -1LL);
            std::fflush(stdout);
            edit->timeout = 120;
        });
}

// The editing component in a shown window: once its engine is up, the clock
// starts and `load` hands it the post (false: it failed); then the component
// is waited for to be editable and one character is typed into it.
int runInComponent(const std::function<bool(HtmlEditor *)> &load)
{
    auto *edit = new HtmlEditor;
    std::unique_ptr<QWidget> window(frame(edit));
    window->show();
    QObject::connect(
        edit, &HtmlEditor::created, edit,
        [&] {
            g_stalls->start();
            g_clock.start();
            const bool after = qEnvironmentVariableIsSet("LARGE_POST_INPUT_AFTER");
            if (loadInputInterval() > 0 && !after)
                (new LoadInput(edit->findChild<QWebEngineView *>(), loadInputInterval()))->begin();
            if (!load(edit)) {
                QCoreApplication::exit(1);
                return;
            }
            if (loadInputInterval() > 0 && after)
                (new LoadInput(edit->findChild<QWebEngineView *>(), loadInputInterval()))->begin();
            if (loadInputInterval() <= 0)
                reportComponent(edit);
        },
        Qt::QueuedConnection);
    return QApplication::exec();
}

int runComponent(const QByteArray &post)
{
    const std::string html = cp1252::fromUtf8Html(post.toStdString());
    return runInComponent([&](HtmlEditor *edit) { return edit->setDocumentHtml(html); });
}

// File Open: the component loads the post's file (the user's, not ours).
int runOpen(const QByteArray &post)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("post.html"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(post) != post.size())
        return 1;
    file.close();
    return runInComponent([&](HtmlEditor *edit) { return edit->loadFromFile(path) == HtmlEditor::LoadResult::Loaded; });
}

// With LARGE_POST_TRACE=N set, a watchdog writes the GUI thread's stack to
// stderr whenever it has not run an event for N ms (at least 20) and again
// every 60 ms of the same stall.
std::atomic<qint64> g_beat{0};
std::atomic<qint64> g_stallStart{0};
pthread_t g_gui;
qint64 g_watchMs = 100;

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void dumpStack(int)
{
    void *frames[64];
    const int n = backtrace(frames, 64);
    char head[64];
    const int len = std::snprintf(head, sizeof head, "stack after %lld ms of stall:\n",
                                  static_cast<long long>(nowMs() - g_stallStart.load()));
    (void) !write(2, head, len);
    backtrace_symbols_fd(frames, n, 2);
}

// The GUI thread's state as the kernel sees it: its state letter (R running
// or waiting for a processor, S sleeping, D waiting in the kernel), where it
// waits, and its time on a processor and waiting for one (ns).
std::string threadState(pid_t tid)
{
    auto slurp = [](const std::string &path) {
        std::string text;
        if (FILE *f = std::fopen(path.c_str(), "r")) {
            char buffer[512];
            const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
            text.assign(buffer, n);
            std::fclose(f);
        }
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    };
    const std::string base = "/proc/self/task/" + std::to_string(tid) + "/";
    const std::string stat = slurp(base + "stat");
    const size_t close = stat.rfind(')');
    const std::string state = close == std::string::npos ? "?" : stat.substr(close + 2, 1);
    return "state " + state + ", wchan " + slurp(base + "wchan") + ", schedstat " + slurp(base + "schedstat");
}

pid_t g_guiTid = 0;

void startWatchdog()
{
    g_gui = pthread_self();
    g_guiTid = gettid();
    void *warm[4];
    backtrace(warm, 4);
    std::signal(SIGUSR2, dumpStack);
    g_beat = nowMs();
    std::thread([] {
        qint64 lastDump = 0;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const qint64 beat = g_beat.load();
            const qint64 now = nowMs();
            if (now - beat >= g_watchMs && now - std::max(lastDump, beat) >= 60) {
                g_stallStart = beat;
                lastDump = now;
                std::fprintf(stderr, "GUI thread after %lld ms of stall: %s\n", now - beat,
                             threadState(g_guiTid).c_str());
                pthread_kill(g_gui, SIGUSR2);
            }
        }
    }).detach();
}

// With LARGE_POST_TRACE set, every event of the GUI thread that takes longer
// than 20 ms is written to stderr, with its receiver and when it started.
class TracingApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!m_trace)
            return QApplication::notify(receiver, event);
        g_beat = nowMs();
        QElapsedTimer t;
        t.start();
        const qint64 at = g_clock.isValid() ? g_clock.elapsed() : -1;
        const int type = event->type();
        const QByteArray cls = receiver->metaObject()->className();
        QString name = receiver->objectName();
        if (auto *timer = qobject_cast<QTimer *>(receiver))
            name = QStringLiteral("%1 ms, parent %2")
                       .arg(timer->interval())
                       .arg(timer->parent() ? timer->parent()->metaObject()->className() : "none");
        const bool r = QApplication::notify(receiver, event);
        const qint64 ms = t.elapsed();
        g_beat = nowMs();
        if (ms >= 20)
            std::fprintf(stderr, "trace at %lld ms: %lld ms in %s '%s' event %d\n", at, ms, cls.constData(),
                         qPrintable(name), type);
        return r;
    }
    bool m_trace = qEnvironmentVariableIsSet("LARGE_POST_TRACE");
};

// Get Post of the large post: the XML-RPC call to a loopback server (as
// servers send it, the HTML escaped), the answer read, and the post handed
// to the component, timed from the start of the call.
int runFetch(const QByteArray &post)
{
    const std::string answer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<methodResponse><params><param>"
                               "<value><struct><member><name>postid</name><value><string>7</string></value>"
                               "</member><member><name>title</name><value><string>Post</string></value></member>"
                               "<member><name>description</name><value><string>"
                               + htmlEscapeText(post.toStdString())
                               + "</string></value></member></struct></value></param></params></methodResponse>";
    const int port = serveAnswer(answer);
    if (port < 0)
        return 1;
    return runInComponent([port](HtmlEditor *edit) {
        RpcCaller caller;
        caller.host = "127.0.0.1";
        caller.port = port;
        caller.endPoint = "/xmlrpc.php";
        // As the blog manager's Get Post calls: the cap of answers that
        // carry posts.
        caller.maxAnswerBytes = rpcMaxPostAnswerBytes;
        std::string html;
        try {
            const RpcResultPtr r = caller.executeText(
                "<?xml version=\"1.0\"?><methodCall><methodName>metaWeblog.getPost</methodName><params>"
                "<param><value><string>7</string></value></param></params></methodCall>");
            if (r->isError())
                throw std::runtime_error(r->getErrorMessage());
            html = r->getStruct()->getItemByName("description").getString();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "the call failed: %s\n", e.what());
            return false;
        }
        return edit->setDocumentHtml(html);
    });
}

} // namespace

int main(int argc, char **argv)
{
    registerEditingScheme();
    QWebEngineUrlScheme scheme("bench");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TracingApplication app(argc, argv);
    // No caret blinking: the first frame after a key is the key's.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    if (app.m_trace) {
        g_watchMs = std::max(20, qEnvironmentVariableIntValue("LARGE_POST_TRACE"));
        startWatchdog();
    }
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("component");
    const int megabytes = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const QByteArray post = largePost(megabytes);
    StallWatch stalls;
    g_stalls = &stalls;
    if (mode == "fetch")
        return runFetch(post);
    if (mode == "open")
        return runOpen(post);
    if (mode == "file" || mode == "file-readonly" || mode == "scheme")
        return runBare(post, mode != "scheme", mode != "file-readonly");
    if (mode == "component")
        return runComponent(post);
    std::fprintf(stderr, "unknown mode %s\n", mode.constData());
    return 2;
}
