#include "platform/editing/HtmlEditor.h"

#include "platform/text/Cp1252.h"
#include "platform/system/FileWrite.h"
#include "platform/text/StringUtils.h"
#include "platform/spelling/Spelling.h"
#include "platform/editing/EditingBridge.h"
#include "platform/editing/EditingPage.h"
#include "platform/editing/KeyGuard.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QProgressDialog>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QStringEncoder>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// Resources of a static library are registered by hand: nothing else would
// pull their object file into the program.
static void initEditingResources()
{
    Q_INIT_RESOURCE(editing);
}

using namespace editing;

namespace {

constexpr char kScheme[] = "pelora-edit";
constexpr uint32_t kWorld = QWebEngineScript::ApplicationWorld;
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

constexpr EditCommand kJustifyCommands[] = {EditCommand::JustifyNone, EditCommand::JustifyLeft,
                                            EditCommand::JustifyCenter, EditCommand::JustifyRight,
                                            EditCommand::JustifyFull};

QString colourText(const QColor &c)
{
    return c.isValid() ? c.name(QColor::HexRgb) : QString();
}

QColor colourOf(const QVariant &v)
{
    const QString text = v.toString();
    return text.isEmpty() ? QColor() : QColor(text);
}

std::string fromEngine(const QString &text)
{
    return cp1252::fromUnicode(text);
}

// A document as the engine is handed it: UTF-8 behind a byte-order mark,
// which outranks any charset a post declares in a meta tag.
QByteArray documentBytes(std::string_view html)
{
    const std::string utf8 = cp1252::toUtf8(html);
    QByteArray bytes;
    bytes.reserve(qsizetype(kUtf8Bom.size() + utf8.size()));
    bytes.append(kUtf8Bom);
    bytes.append(utf8.data(), qsizetype(utf8.size()));
    return bytes;
}

// The same for HTML read from the engine: its characters need no code page.
QByteArray documentBytes(const QString &html)
{
    QStringEncoder encoder(QStringEncoder::Utf8);
    QByteArray bytes(kUtf8Bom.size() + encoder.requiredSpace(html.size()), Qt::Uninitialized);
    std::copy(kUtf8Bom.begin(), kUtf8Bom.end(), bytes.begin());
    char *end = encoder.appendToBuffer(bytes.data() + kUtf8Bom.size(), html);
    bytes.truncate(end - bytes.constData());
    // The room the encoder asked for is three bytes a character.
    bytes.squeeze();
    return bytes;
}

// A number read from the page in the range of a table record's field.
template<typename Field>
Field clampedField(const QVariant &v)
{
    const double n = v.toDouble();
    if (!(n > 0))
        return 0;
    constexpr Field most = std::numeric_limits<Field>::max();
    return n >= double(most) ? most : static_cast<Field>(n);
}

// What a read that got no answer leaves behind, for the user.
constexpr char kNothingDone[] = "The command was not carried out; the post is kept in the editor as it is.";

// Documents of this size and more are converted on a worker thread.
constexpr size_t kConvertAsideBytes = 1 << 20;

} // namespace

void registerEditingScheme()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    QWebEngineUrlScheme scheme(kScheme);
    // The way documents reach the engine when they cannot go as files. A
    // path-style scheme without the local or secure flags: documents get an
    // opaque origin of their own, and the pictures of a post still load from
    // http addresses (a secure scheme would block them as mixed content).
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
}

struct HtmlEditor::Private
{
    enum Event : unsigned { EvCreated = 1, EvComplete = 2, EvDisplay = 4, EvRestored = 8 };

    explicit Private(HtmlEditor *owner)
        : q(owner)
    {}

    HtmlEditor *q;
    QWebEngineProfile *profile = nullptr;
    DocumentSchemeHandler *handler = nullptr;
    // Documents reach the engine as files in a folder only this user can
    // read: the engine reads a local file in one go, where a scheme handler
    // feeds it in small pieces that it lays out again and again (a post of
    // 10 MB took minutes). The folder and its file go as soon as the
    // document has loaded. Without a folder, the scheme handler serves it.
    std::unique_ptr<QTemporaryDir> folder; // of the document loading now
    bool folderWarned = false;
    QByteArray loadBytes; // what the last load was handed, and as what
    QByteArray loadType;
    EditorPage *page = nullptr;
    QWebEngineView *view = nullptr;
    QWebChannel *channel = nullptr;
    KeyGuard *keyGuard = nullptr;
    QString script; // the component's script, as injected into every document

    quint64 serial = 0;       // of the document loaded last
    quint64 loadRequests = 0; // documents asked for, the same one again included
    QUrl currentUrl;
    bool ready = false;    // the document's script has set it up for editing
    bool loading = false;  // a load was started and is not ready nor failed
    bool complete = false; // the engine finished loading (or gave up)
    bool everCreated = false;
    bool borders = false;
    std::vector<QString> queue; // writes waiting for the document or an action
    // A clipboard action of the engine is on its way. It travels apart from
    // the scripts, so later writes wait until the document reports its input.
    bool actionPending = false;
    bool actionSent = false;
    int inputsBeforeAction = 0;
    quint64 actionSerial = 0;
    PushedState state;
    // The modified flag was cleared, or a new document started, and the page
    // has not pushed "unmodified" since: until it has, a pushed "modified"
    // may be from before.
    bool cleanPending = true;
    // Keys that change text, counted by the key guard, as of the last state
    // the page pushed: a key after it is still on its way into the document.
    quint64 keysAtState = 0;
    // The same for every input that may change the document.
    quint64 inputsAtState = 0;
    // The writes handed to this document's page, numbered; the page's state
    // carries the number of the last one that had run.
    quint64 writesSent = 0;

    // The document as last read from the page, or as last handed to it, in
    // the bytes that load it again: what comes back when the page process
    // dies or a load is cancelled. A copy is taken in the background while
    // the content changes: a second after the first change, then every second
    // or two for as long as the user types (never waiting for a pause, which
    // steady typing never makes). It is kept as the engine's bytes, so a
    // large post costs no conversion until it is needed (and shares its
    // buffer with the load that handed it over).
    QByteArray lastDocument = kUtf8Bom;
    // The page's count of content changes that lastDocument holds; -1 when
    // not known (a file's document, not read yet).
    int lastHtmlChanges = -1;
    QTimer *snapshotTimer = nullptr;
    // A copy was asked of the page and has not arrived yet.
    bool snapshotRunning = false;
    // A load with progress is running; the page process died during it.
    bool progressLoad = false;
    bool loadFailed = false;
    quint64 processEnds = 0; // times the page process died
    // The document put back after the page process died is loading: should
    // that end the page process again, it is not tried a third time.
    bool restoring = false;

    bool waiting = false;
    QEventLoop *loop = nullptr;
    unsigned pendingEvents = 0;
    bool deliveryPosted = false;

    static QString call(const QJsonArray &list)
    {
        return QStringLiteral("pelora.call(") + QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))
               + QLatin1Char(')');
    }

    static QString writeCall(quint64 number, const QJsonArray &list)
    {
        return QStringLiteral("pelora.write(%1, ").arg(number)
               + QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)) + QLatin1Char(')');
    }

    // What the page last told is the document's state now: it was told after
    // every write had run, and no input that may change the document reached
    // the engine since. Reads of the state then answer without the page,
    // which may be busy for seconds with a long post (a layout, the copy
    // kept for a crash) and answer a question only after that.
    bool stateIsCurrent() const
    {
        return ready && !actionPending && queue.empty() && state.writes == writesSent
               && keyGuard->engineInputs == inputsAtState && keyGuard->editingKeys == keysAtState;
    }

    // A message of the page about another document than the current one (the
    // one before, still telling as the next one loads).
    bool fromOtherDocument(const QString &url) const { return !url.isEmpty() && QUrl(url) != currentUrl; }

    // Writes the document's bytes into the private folder; an empty URL when
    // that cannot be done.
    QUrl documentFileUrl(const QByteArray &bytes)
    {
        // QTemporaryDir makes the folder with mode 0700 under a name of its
        // own, and removes it with what it holds.
        auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pelora-edit-XXXXXX"));
        if (!dir->isValid()) {
            if (!std::exchange(folderWarned, true))
                qCWarning(lcEditing) << "no private folder for documents; the scheme handler serves them:"
                                     << dir->errorString();
            return {};
        }
        const QString path = dir->filePath(QStringLiteral("document-%1.html").arg(serial));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || file.write(bytes) != bytes.size() || !file.flush()) {
            if (!std::exchange(folderWarned, true))
                qCWarning(lcEditing) << "cannot write the document file" << path << file.errorString();
            return {};
        }
        file.close();
        folder = std::move(dir);
        return QUrl::fromLocalFile(path);
    }

    // The engine has read the document's file: nothing of the post stays on
    // disk.
    void removeDocumentFile() { folder.reset(); }

    void startLoad(const QByteArray &bytes, const QByteArray &contentType)
    {
        ++loadRequests;
        if (loading && !ready && bytes == loadBytes && contentType == loadType) {
            // The same document is on its way and nobody could have edited
            // it yet: waiting for it beats starting over (an empty document
            // asked for while the engine starts up).
            queue.clear();
            return;
        }
        ++serial;
        removeDocumentFile();
        loadBytes = bytes;
        loadType = contentType;
        // A file has no content type: the engine reads its encoding from the
        // bytes (byte-order mark, meta declaration, else the page's default),
        // which is what a type without charset asks for, and every document
        // handed over as HTML starts with a byte-order mark.
        currentUrl = documentFileUrl(bytes);
        if (currentUrl.isEmpty()) {
            currentUrl = QUrl(QStringLiteral("%1:document-%2").arg(QLatin1String(kScheme)).arg(serial));
            handler->setDocument(currentUrl, bytes, contentType);
        } else {
            handler->setDocument({}, {}, {});
        }
        page->expected = currentUrl;
        ready = false;
        loading = true;
        complete = false;
        // Writes aimed at the old document have nothing left to act on.
        queue.clear();
        lastHtmlChanges = -1;
        snapshotRunning = false; // an answer about the old document is of no use
        actionPending = false;
        state = {};
        cleanPending = true;
        keysAtState = keyGuard->editingKeys;
        inputsAtState = keyGuard->engineInputs;
        writesSent = 0;
        page->load(currentUrl);
        notify(EvDisplay);
        emit q->documentLoadStarted();
    }

    void takeSnapshot()
    {
        if (!ready || snapshotRunning)
            return;
        snapshotRunning = true;
        QPointer<HtmlEditor> self(q);
        const quint64 document = serial;
        QElapsedTimer clock;
        clock.start();
        page->runJavaScript(call({QStringLiteral("snapshot")}), kWorld, [self, document, clock](const QVariant &v) {
            if (!self)
                return;
            Private *p = self->d.get();
            if (p->serial != document)
                return;
            p->snapshotRunning = false;
            const QVariantList answer = v.toList();
            if (answer.size() != 2 || answer[1].metaType().id() != QMetaType::QString)
                return;
            p->lastDocument = documentBytes(answer[1].toString());
            p->lastHtmlChanges = answer[0].toInt();
            // A large post costs the page time to write out, and typing
            // waits meanwhile: the copies keep to a small share of its time.
            p->snapshotTimer->setInterval(int(std::clamp<qint64>(clock.elapsed() * 10, 1000, 2000)));
            if (p->state.changes != p->lastHtmlChanges)
                p->snapshotSoon();
            emit self->documentCopied();
        });
    }

    // A copy taken soon, unless one is already on its way: while the user
    // types, copies follow at the timer's pace.
    void snapshotSoon()
    {
        if (!snapshotTimer->isActive() && !snapshotRunning)
            snapshotTimer->start();
    }

    // The page process died: the document comes back as last read, marked
    // modified (it may differ from any saved copy), and the owner is told.
    void pageProcessEnded()
    {
        ++processEnds;
        ready = false;
        snapshotRunning = false; // its answer will not come
        loading = false;
        complete = true;
        state = {};
        if (progressLoad) {
            // The load puts back the document it replaced.
            loadFailed = true;
        } else if (restoring) {
            restoring = false;
            qCCritical(lcEditing) << "the document put back ended the page process again; it stays in memory only";
        } else {
            QPointer<HtmlEditor> self(q);
            QTimer::singleShot(0, q, [self] {
                if (!self)
                    return;
                Private *p = self->d.get();
                p->startLoad(p->lastDocument, "text/html;charset=utf-8");
                p->lastHtmlChanges = 0;
                p->restoring = true;
                p->write({QStringLiteral("setDirty"), true});
                p->notify(EvRestored);
            });
        }
        notify(EvDisplay);
        wake();
    }

    void documentReady(const QString &url)
    {
        if (QUrl(url) != currentUrl || ready)
            return;

        ready = true;
        loading = false;
        restoring = false;
        removeDocumentFile();
        if (borders)
            page->runJavaScript(call({QStringLiteral("setShowBorders"), true}), kWorld);
        flushQueue();
        // A document handed over as HTML is its own copy: reading a large
        // one back at once would only hold up the window.
        if (lastHtmlChanges < 0)
            takeSnapshot();
        unsigned events = EvDisplay;
        if (!everCreated) {
            everCreated = true;
            events |= EvCreated;
        }
        notify(events);
        wake();
    }

    void loadingChanged(const QWebEngineLoadingInfo &info)
    {
        if (info.url() != currentUrl)
            return;
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            return;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
        case QWebEngineLoadingInfo::LoadFailedStatus:
            if (!ready)
                qCWarning(lcEditing) << "document load failed:" << info.errorString();
            loading = false;
            break;
        }
        complete = true;
        removeDocumentFile();
        notify(EvComplete);
        wake();
        if (!ready && info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
            probeReady();
            checkScriptSoon();
        }
    }

    // Asks the page to begin editing the document that loaded, if the
    // component's script has run in it. The script begins and reports
    // itself over the web channel too, but the channel's first answer
    // reaches a long document only after the engine has laid it out
    // (seconds for megabytes), while this question is answered before:
    // commands sent from then on wait in the page for that work, as typed
    // keys do.
    void probeReady()
    {
        QPointer<HtmlEditor> self(q);
        const quint64 document = serial;
        page->runJavaScript(QStringLiteral("window.pelora ? %1 : ''").arg(call({QStringLiteral("beginEditing")})),
                            kWorld, [self, document](const QVariant &url) {
                                if (self && self->d->serial == document && !url.toString().isEmpty())
                                    self->d->documentReady(url.toString());
                            });
    }

    // After the page process died and came back, the engine was seen to load
    // a later document without the component's script (Qt 6.4): the
    // document then never reports. A document loaded without it gets it here.
    void checkScriptSoon()
    {
        QPointer<HtmlEditor> self(q);
        const quint64 document = serial;
        QTimer::singleShot(500, q, [self, document] {
            if (!self || self->d->ready || self->d->serial != document)
                return;
            Private *p = self->d.get();
            p->page->runJavaScript(QStringLiteral("typeof window.pelora"), kWorld, [self, document](const QVariant &v) {
                if (!self || self->d->ready || self->d->serial != document || v.toString() != QLatin1String("undefined"))
                    return;
                qCWarning(lcEditing) << "the document was loaded without the editor's script; adding it";
                self->d->page->runJavaScript(self->d->script, kWorld);
            });
        });
    }

    bool writable() const { return ready && !actionPending; }

    void flushQueue()
    {
        if (!writable())
            return;
        for (const QString &script : std::exchange(queue, {}))
            page->runJavaScript(script, kWorld);
    }

    void write(const QJsonArray &list)
    {
        const QString script = writeCall(++writesSent, list);
        if (writable())
            page->runJavaScript(script, kWorld);
        else
            queue.push_back(script);
    }

    void pushedState(const QJsonObject &o)
    {
        PushedState pushed = parseState(o);
        if (fromOtherDocument(pushed.url))
            return;
        const int changesBefore = state.changes;
        state = std::move(pushed);
        keysAtState = keyGuard->editingKeys;
        inputsAtState = keyGuard->engineInputs;
        if (!state.dirty)
            cleanPending = false;
        if (state.changes != changesBefore)
            snapshotSoon();
        if (actionPending && actionSent && state.inputs > inputsBeforeAction)
            endAction();
        notify(EvDisplay);
    }

    // The page was clean and has changed: the document is modified from
    // now on, whatever the state that follows says about the selection. The
    // page tells this at once, since working out that state waits for the
    // layout the change needs (seconds in a long post), and the modified
    // flag must not wait for it, whatever made the change (a key, a drop, a
    // paste from the page's own menu).
    void pushedFirstChange(int changes, const QString &url)
    {
        if (fromOtherDocument(url))
            return;
        const int changesBefore = state.changes;
        state.dirty = true;
        state.changes = changes;
        // The page was clean before this change: a clean mark sent earlier
        // has reached it.
        cleanPending = false;
        if (state.changes != changesBefore)
            snapshotSoon();
        notify(EvDisplay);
    }

    void endAction()
    {
        actionPending = false;
        flushQueue();
        wake();
    }

    // Cut, copy and paste go through the engine, which may use the
    // clipboard; the page's scripts may not. The action is sent once the
    // writes before it have run; copy changes no content, so nothing waits
    // for it.
    void clipboardAction(QWebEnginePage::WebAction action)
    {
        if (!ready)
            return;
        const bool changesContent = action != QWebEnginePage::Copy;
        if (changesContent) {
            actionPending = true;
            actionSent = false;
        }
        const quint64 serialNow = ++actionSerial;
        const quint64 document = serial;
        QPointer<HtmlEditor> self(q);
        // The page answers this script after every earlier one has run, with
        // its count of input events so far.
        page->runJavaScript(call({QStringLiteral("inputs")}), kWorld,
                            [self, action, changesContent, serialNow, document](const QVariant &inputs) {
                                if (!self || self->d->serial != document)
                                    return;
                                Private *p = self->d.get();
                                p->inputsBeforeAction = inputs.toInt();
                                p->actionSent = true;
                                p->view->setFocus(Qt::OtherFocusReason);
                                p->page->triggerAction(action);
                                if (!changesContent)
                                    return;
                                // Nothing to paste, or nothing the engine takes: no input comes.
                                QTimer::singleShot(std::max(1, self->timeout) * 1000, self, [self, serialNow] {
                                    if (self && self->d->actionPending && self->d->actionSerial == serialNow)
                                        self->d->endAction();
                                });
                            });
    }

    // The one place that waits for the engine: a local event loop that takes
    // no user input, until done() or the time limit. Answers false on time-out.
    bool waitFor(const char *what, const std::function<bool()> &done, int seconds)
    {
        if (done())
            return true;
        if (waiting)
            throw EditingError(std::string("The editor was asked to wait for ") + what
                               + " while it was waiting for something else.");
        QPointer<HtmlEditor> self(q);
        QEventLoop localLoop;
        QTimer timer;
        timer.setSingleShot(true);
        bool timedOut = false;
        QObject::connect(&timer, &QTimer::timeout, &localLoop, [&] {
            timedOut = true;
            localLoop.quit();
        });
        waiting = true;
        loop = &localLoop;
        timer.start(std::max(0, seconds) * 1000);
        // Once the application is told to quit, a local loop runs no event
        // and returns at once: the wait ends rather than spin.
        while (!timedOut && self && !done())
            if (localLoop.exec(QEventLoop::ExcludeUserInputEvents) < 0)
                break;
        if (!self)
            throw EditingError(std::string("The editor was closed while waiting for ") + what + ".");
        waiting = false;
        loop = nullptr;
        postDelivery();
        const bool ok = done();
        if (!ok)
            qCWarning(lcEditing) << "timed out waiting for" << what;
        return ok;
    }

    void wake()
    {
        if (loop)
            loop->quit();
    }

    bool waitReady(const char *what)
    {
        return waitFor(
                   what, [this] { return writable() || (!ready && !loading); }, q->timeout)
               && ready;
    }

    // Waits for the document that is loading, with no fixed limit. User
    // input is held back until the progress box shows (after about half a
    // second); from then on the box is modal, so only its Cancel can be used.
    HtmlEditor::LoadResult waitWithProgress(const QString &what)
    {
        using R = HtmlEditor::LoadResult;
        if (waiting)
            throw EditingError("The editor was asked to load a document while it was waiting for something else.");
        QPointer<HtmlEditor> self(q);
        QEventLoop localLoop;
        std::unique_ptr<QProgressDialog> box;
        bool arrowPushed = false;
        bool cancelled = false;
        QTimer showTimer;
        showTimer.setSingleShot(true);
        QObject::connect(&showTimer, &QTimer::timeout, &localLoop, [&] {
            box = std::make_unique<QProgressDialog>(what, QStringLiteral("Cancel"), 0, 100, q->window());
            box->setObjectName(QStringLiteral("documentLoadProgress"));
            box->setWindowTitle(QStringLiteral("Loading"));
            box->setWindowModality(Qt::ApplicationModal);
            box->setMinimumDuration(0);
            box->setAutoReset(false);
            box->setAutoClose(false);
            QObject::connect(box.get(), &QProgressDialog::canceled, &localLoop, [&] {
                cancelled = true;
                localLoop.quit();
            });
            QObject::connect(page, &QWebEnginePage::loadProgress, box.get(), &QProgressDialog::setValue);
            // A caller's wait cursor (Get Post) would hide that the box
            // takes clicks.
            if (QGuiApplication::overrideCursor()) {
                QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
                arrowPushed = true;
            }
            box->show();
            localLoop.quit(); // again, now taking input
        });
        // Input is held back until the box shows: not longer than a moment.
        showTimer.start(200);
        progressLoad = true;
        loadFailed = false;
        waiting = true;
        loop = &localLoop;
        auto done = [this] { return writable() || (!ready && !loading) || loadFailed; };
        while (self && !cancelled && !done())
            if (localLoop.exec(box ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents) < 0)
                break; // the application is quitting: the load counts as failed
        if (!self)
            throw EditingError("The editor was closed while loading a document.");
        box.reset();
        if (arrowPushed)
            QGuiApplication::restoreOverrideCursor();
        waiting = false;
        loop = nullptr;
        progressLoad = false;
        postDelivery();
        if (cancelled)
            return R::Cancelled;
        if (loadFailed || !ready)
            return R::Failed;
        return R::Loaded;
    }

    QVariant read(const QJsonArray &list, const char *what)
    {
        if (!waitReady(what))
            throw EditingError(std::string("The editor has no document ready for ") + what + ". " + kNothingDone);
        struct Answer
        {
            bool arrived = false;
            QVariant value;
        };
        auto answer = std::make_shared<Answer>();
        QPointer<HtmlEditor> self(q);
        page->runJavaScript(call(list), kWorld, [answer, self](const QVariant &v) {
            answer->value = v;
            answer->arrived = true;
            if (self)
                self->d->wake();
        });
        const quint64 endsBefore = processEnds;
        // A page process that dies never answers: no use waiting for it.
        if (!waitFor(
                what, [&] { return answer->arrived || processEnds != endsBefore; }, q->timeout)
            || !answer->arrived)
            throw EditingError(std::string("The editor did not answer in time: ") + what + ". " + kNothingDone);
        return answer->value;
    }

    // The bytes of a document handed over as HTML. A large one (a post of
    // megabytes takes tens of milliseconds) is converted on a worker thread
    // while this one keeps the window painting; user input waits, as in
    // every wait of the component.
    QByteArray bytesOf(const std::string &html)
    {
        if (html.size() < kConvertAsideBytes || waiting)
            return documentBytes(html);
        QPointer<HtmlEditor> self(q);
        QEventLoop localLoop;
        QByteArray bytes;
        std::exception_ptr error;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            try {
                bytes = documentBytes(html);
            } catch (...) {
                error = std::current_exception();
            }
            done.store(true);
            QMetaObject::invokeMethod(
                &localLoop, [&localLoop] { localLoop.quit(); }, Qt::QueuedConnection);
        });
        waiting = true;
        loop = &localLoop;
        while (self && !done.load())
            localLoop.exec(QEventLoop::ExcludeUserInputEvents);
        worker.join();
        QCoreApplication::removePostedEvents(&localLoop);
        if (!self)
            throw EditingError("The editor was closed while preparing a document.");
        waiting = false;
        loop = nullptr;
        postDelivery();
        if (error)
            std::rethrow_exception(error);
        return bytes;
    }

    // The page's count of content changes and its modified flag: from the
    // state it told when that is current, else asked.
    std::pair<int, bool> changeState()
    {
        if (stateIsCurrent())
            return {state.changes, state.dirty};
        const QVariantList now = read({QStringLiteral("changeState")}, "the modified flag").toList();
        return {now.value(0).toInt(), now.value(1).toBool()};
    }

    // The whole document, read now; it also becomes the copy kept.
    QString readDocument()
    {
        const QString html = read({QStringLiteral("documentHtml")}, "the document's HTML").toString();
        lastDocument = documentBytes(html);
        return html;
    }

    // Events reach their handlers from the event loop, never inside a wait,
    // so a handler may itself wait or change the document.
    void notify(unsigned events)
    {
        pendingEvents |= events;
        postDelivery();
    }

    void postDelivery()
    {
        if (waiting || deliveryPosted || pendingEvents == 0)
            return;
        deliveryPosted = true;
        QMetaObject::invokeMethod(
            q,
            [this] {
                deliveryPosted = false;
                deliver();
            },
            Qt::QueuedConnection);
    }

    void deliver()
    {
        if (waiting)
            return; // posted again when the wait ends
        QPointer<HtmlEditor> self(q);
        const unsigned events = std::exchange(pendingEvents, 0);
        if (events & EvCreated)
            emit q->created();
        if (self && (events & EvRestored))
            emit q->documentRestored();
        if (self && (events & EvComplete))
            emit q->documentComplete();
        if (self && (events & EvDisplay))
            emit q->displayChanged();
    }

    int status(const QString &name) const { return state.status.value(name, int(CommandStatus::Disabled)); }
};

HtmlEditor::HtmlEditor(QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>(this))
{
    initEditingResources();
    if (QWebEngineUrlScheme::schemeByName(kScheme).name().isEmpty())
        qCCritical(lcEditing) << "registerEditingScheme() must be called before the application is created";

    // An off-the-record profile of its own: nothing of a post is stored on
    // disk, and our scheme handler serves only this component.
    d->profile = new QWebEngineProfile(this);
    d->profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    d->profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    d->profile->setSpellCheckEnabled(false);
    d->handler = new DocumentSchemeHandler(d->profile);
    d->profile->installUrlSchemeHandler(kScheme, d->handler);

    d->page = new EditorPage(d->profile, this);
    configureSettings(d->page->settings());

    d->channel = new QWebChannel(d->page);
    auto *bridge = new EditorBridge(d->channel);
    bridge->onReady = [this](const QString &url) { d->documentReady(url); };
    bridge->onState = [this](const QJsonObject &o) { d->pushedState(o); };
    bridge->onFirstChange = [this](int changes, const QString &url) { d->pushedFirstChange(changes, url); };
    d->channel->registerObject(QStringLiteral("editor"), bridge);
    d->page->setWebChannel(d->channel, kWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("pelora-editor"));
    d->script = scriptSource();
    script.setSourceCode(d->script);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(kWorld);
    script.setRunsOnSubFrames(false);
    d->page->scripts().insert(script);

    d->view = new QWebEngineView(this);
    d->view->setPage(d->page);
    // The owner shows its own menu; the engine's would offer navigation.
    d->view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(d->view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { emit contextMenuRequested(d->view->mapToGlobal(pos)); });
    connect(d->view, &QWebEngineView::urlChanged, this, &HtmlEditor::documentCommitted);
    d->keyGuard = new KeyGuard(d->view);
    d->snapshotTimer = new QTimer(this);
    d->snapshotTimer->setSingleShot(true);
    d->snapshotTimer->setInterval(1000);
    connect(d->snapshotTimer, &QTimer::timeout, this, [this] { d->takeSnapshot(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->view);
    setFocusProxy(d->view);

    connect(d->page, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo &info) { d->loadingChanged(info); });
    connect(d->page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                qCCritical(lcEditing) << "the editor's page process ended:" << status << code;
                d->pageProcessEnded();
            });
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, [this] { d->notify(Private::EvDisplay); });

    // The empty document is asked for from the event loop, unless a
    // document was asked for before: a post handed over at once is then the
    // engine's first load, not the second one, cancelling the first.
    QTimer::singleShot(0, this, [this] {
        if (d->loadRequests == 0)
            d->startLoad(kUtf8Bom, "text/html;charset=utf-8");
    });
}

HtmlEditor::~HtmlEditor()
{
    d->wake();
    d->removeDocumentFile();
    // The page goes before its profile: the engine requires it.
    delete d->view;
    delete d->page;
    delete d->profile;
}

bool HtmlEditor::isReady() const
{
    return d->ready;
}

bool HtmlEditor::isBusy() const
{
    return d->loading || !d->complete;
}

void HtmlEditor::stopLoading()
{
    d->page->triggerAction(QWebEnginePage::Stop);
    d->loading = false;
    d->complete = true;
    d->wake();
}

void HtmlEditor::newDocument()
{
    if (!d->everCreated)
        return;
    QPointer<HtmlEditor> self(this);
    const quint64 before = d->loadRequests;
    emit newDocumentStarted();
    if (self && d->loadRequests == before)
        d->startLoad(kUtf8Bom, "text/html;charset=utf-8");
}

bool HtmlEditor::presetDocumentHtml(const std::string &html)
{
    if (d->everCreated)
        return false;
    d->lastDocument = documentBytes(html);
    d->startLoad(d->lastDocument, "text/html;charset=utf-8");
    d->lastHtmlChanges = 0;
    return true;
}

bool HtmlEditor::setDocumentHtml(const std::string &html)
{
    // While the window is not shown yet (start-up), the wait is bounded by
    // `timeout` and shows nothing.
    if (!isVisible()) {
        d->lastDocument = documentBytes(html);
        d->startLoad(d->lastDocument, "text/html;charset=utf-8");
        d->lastHtmlChanges = 0;
        return d->waitReady("the document to load");
    }
    // A shown window waits with no fixed limit, with progress and Cancel
    // after a moment (a fifth of a second). Cancel puts back the document before.
    const bool hadDocument = d->ready;
    bool wasModified = d->state.dirty;
    // The document as it is now, so that Cancel loses nothing. The copy kept
    // in the background is used when the content has not changed since it
    // was taken (a large post is not read back to be replaced).
    if (hadDocument && !d->waiting) {
        try {
            const auto [changes, dirty] = d->changeState();
            wasModified = dirty;
            if (changes != d->lastHtmlChanges || d->lastHtmlChanges < 0)
                d->readDocument();
        } catch (const EditingError &) {
            // The copy from before those changes is what there is.
        }
    }
    QByteArray bytes = d->bytesOf(html);
    const QByteArray previous = d->lastDocument;
    d->lastDocument = std::move(bytes);
    d->startLoad(d->lastDocument, "text/html;charset=utf-8");
    d->lastHtmlChanges = 0;
    const LoadResult result = d->waitWithProgress(QStringLiteral("Loading the document..."));
    if (result == LoadResult::Loaded)
        return true;
    stopLoading();
    if (hadDocument) {
        d->lastDocument = previous;
        d->startLoad(previous, "text/html;charset=utf-8");
        d->lastHtmlChanges = 0;
        d->write({QStringLiteral("setDirty"), wasModified});
        d->waitReady("the document to come back");
    }
    return false;
}

std::string HtmlEditor::documentHtml()
{
    return fromEngine(d->readDocument());
}

QByteArray HtmlEditor::lastCopiedDocument() const
{
    return d->lastDocument;
}

std::string HtmlEditor::bodyHtml()
{
    return fromEngine(d->read({QStringLiteral("bodyHtml")}, "the body's HTML").toString());
}

HtmlEditor::LoadResult HtmlEditor::loadFromFile(const QString &path)
{
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError)
        throw EditingError("Cannot read \"" + cp1252::fromUnicode(path)
                           + "\": " + cp1252::fromUnicode(file.errorString()));
    file.close();

    // What to put back when the load does not end well.
    bool wasModified = true;
    if (d->waitReady("the document to replace")) {
        const auto [changes, dirty] = d->changeState();
        wasModified = dirty;
        if (changes != d->lastHtmlChanges || d->lastHtmlChanges < 0)
            d->readDocument();
    }
    const QByteArray previous = d->lastDocument;

    // No charset: the engine reads the file's own declaration.
    d->startLoad(bytes, "text/html");
    bytes.clear();
    const LoadResult result = d->waitWithProgress(QStringLiteral("Loading \"%1\"...").arg(QFileInfo(path).fileName()));
    if (result == LoadResult::Loaded)
        return result;
    stopLoading();
    d->lastDocument = previous;
    d->startLoad(previous, "text/html;charset=utf-8");
    d->lastHtmlChanges = 0;
    d->write({QStringLiteral("setDirty"), wasModified});
    d->waitReady("the document to come back");
    return result;
}

void HtmlEditor::saveToFile(const QString &path)
{
    const std::string html = documentHtml();
    const std::string reason = writeFileWhole(path, kUtf8Bom.toStdString() + cp1252::toUtf8(html));
    if (!reason.empty())
        throw EditingError("Cannot write \"" + cp1252::fromUnicode(path) + "\": " + reason);
}

void HtmlEditor::setWindowShortcuts(const QList<QKeySequence> &keys)
{
    d->keyGuard->keys = keys;
}

void HtmlEditor::focusDocument()
{
    d->view->setFocus(Qt::OtherFocusReason);
    if (QWidget *input = d->view->focusProxy())
        input->setFocus(Qt::OtherFocusReason);
}

QPointF HtmlEditor::scrollPosition() const
{
    return d->page->scrollPosition();
}

qint64 HtmlEditor::pageProcessId() const
{
    return d->page->renderProcessPid();
}

QByteArray HtmlEditor::keptDocument() const
{
    return d->lastDocument;
}

bool HtmlEditor::isModified()
{
    // A document once changed stays modified until it is marked otherwise,
    // so a pushed "modified" is the answer without asking the page, which
    // may be busy with the whole document (the copy kept for a crash of a
    // large post). "Unmodified" may be behind a change on its way: the page
    // is asked.
    if (d->ready && d->state.dirty && !d->cleanPending && d->queue.empty())
        return true;
    // A key that changes text went to the page after its last state: the
    // document is modified once the page gets to it, however long a large
    // post keeps it busy.
    if (d->ready && d->keyGuard->editingKeys != d->keysAtState)
        return true;
    // Nothing that may change the document is on its way since the page
    // last told its state: that state answers.
    if (d->stateIsCurrent())
        return d->state.dirty;
    return d->read({QStringLiteral("isDirty")}, "the modified flag").toBool();
}

bool HtmlEditor::modifiedAsShown() const
{
    // A clean mark on its way to the page wins over the page's older word.
    return d->state.dirty && !d->cleanPending;
}

void HtmlEditor::setModified(bool modified)
{
    if (!modified) {
        d->cleanPending = true;
        // Keys sent before reach the page before the flag is cleared.
        d->keysAtState = d->keyGuard->editingKeys;
    }
    d->write({QStringLiteral("setDirty"), modified});
}

void HtmlEditor::execCommand(EditCommand command, const std::string &argument)
{
    switch (command) {
    case EditCommand::Cut:
    case EditCommand::Copy:
    case EditCommand::Paste:
        d->clipboardAction(command == EditCommand::Cut    ? QWebEnginePage::Cut
                           : command == EditCommand::Copy ? QWebEnginePage::Copy
                                                          : QWebEnginePage::Paste);
        return;
    case EditCommand::FontSize:
        d->write({QStringLiteral("exec"), commandName(command),
                  QString::number(pointsToFontSize(strings::toInt32(strings::trimmed(argument)).value_or(8)))});
        return;
    default:
        d->write({QStringLiteral("exec"), commandName(command), cp1252::toUnicode(argument)});
        return;
    }
}

void HtmlEditor::insertHtmlAtCaret(const std::string &html)
{
    d->write({QStringLiteral("insertHtml"), cp1252::toUnicode(html)});
}

void HtmlEditor::insertTextAtCaret(const std::string &text)
{
    insertHtmlAtCaret(htmlEscapeText(text));
}

void HtmlEditor::replaceText(int run, int start, int length, const std::string &expected, const std::string &replacement)
{
    d->write({QStringLiteral("replaceText"), run, start, length, cp1252::toUnicode(expected),
              cp1252::toUnicode(replacement)});
}

std::string HtmlEditor::selectWordAtCaret()
{
    const QVariantMap at = d->read({QStringLiteral("textAtCaret")}, "the word at the caret").toMap();
    if (at.contains(QStringLiteral("selected")))
        return fromEngine(at.value(QStringLiteral("selected")).toString().trimmed());
    // The word by the same rule as the spelling check's.
    const QString text = at.value(QStringLiteral("text")).toString();
    const TextWord word = wordAt(text, at.value(QStringLiteral("offset")).toInt());
    if (word.length == 0
        || !d->read({QStringLiteral("selectInCaretText"), int(word.start), int(word.start + word.length)},
                    "the word at the caret")
                .toBool())
        return {};
    return fromEngine(text.mid(word.start, word.length));
}

void HtmlEditor::replaceSelection(const std::string &text)
{
    d->write({QStringLiteral("replaceSelection"), cp1252::toUnicode(text)});
}

void HtmlEditor::placeCaret(CaretPlace where)
{
    d->write({QStringLiteral("placeCaret"),
              where == CaretPlace::DocumentEnd ? QStringLiteral("end") : QStringLiteral("start")});
}

bool HtmlEditor::findText(const std::string &text, bool caseSensitive, bool backward)
{
    return d->read({QStringLiteral("find"), cp1252::toUnicode(text), caseSensitive, backward}, "a find").toBool();
}

CommandStatus HtmlEditor::status(EditCommand command) const
{
    if (!d->ready)
        return CommandStatus::Disabled;
    switch (command) {
    case EditCommand::Cut:
    case EditCommand::Copy:
        return d->state.collapsed ? CommandStatus::Disabled : CommandStatus::Enabled;
    case EditCommand::Paste: {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
        return data && (data->hasText() || data->hasHtml()) ? CommandStatus::Enabled : CommandStatus::Disabled;
    }
    case EditCommand::JustifyNone:
        return d->state.justify == 0 ? CommandStatus::Latched : CommandStatus::Enabled;
    default:
        return CommandStatus(d->status(commandName(command)));
    }
}

namespace {
bool onOrEnabled(CommandStatus s)
{
    return s == CommandStatus::Enabled || s == CommandStatus::Latched;
}
} // namespace

bool HtmlEditor::canCut() const
{
    return status(EditCommand::Cut) == CommandStatus::Enabled;
}
bool HtmlEditor::canCopy() const
{
    return status(EditCommand::Copy) == CommandStatus::Enabled;
}
bool HtmlEditor::canPaste() const
{
    return status(EditCommand::Paste) == CommandStatus::Enabled;
}
bool HtmlEditor::canUndo() const
{
    return status(EditCommand::Undo) == CommandStatus::Enabled;
}
bool HtmlEditor::canRedo() const
{
    return status(EditCommand::Redo) == CommandStatus::Enabled;
}
bool HtmlEditor::isBold() const
{
    return status(EditCommand::Bold) == CommandStatus::Latched;
}
bool HtmlEditor::isItalic() const
{
    return status(EditCommand::Italic) == CommandStatus::Latched;
}
bool HtmlEditor::isUnderline() const
{
    return status(EditCommand::Underline) == CommandStatus::Latched;
}

namespace {
bool isHeading(const QString &format)
{
    return format.size() == 2 && format[0] == QLatin1Char('h') && format[1] >= QLatin1Char('1')
           && format[1] <= QLatin1Char('6');
}
} // namespace

bool HtmlEditor::canBold() const
{
    return onOrEnabled(status(EditCommand::Bold)) && !isHeading(d->state.blockFormat);
}
bool HtmlEditor::canItalic() const
{
    return onOrEnabled(status(EditCommand::Italic)) && !isHeading(d->state.blockFormat);
}
bool HtmlEditor::canUnderline() const
{
    return onOrEnabled(status(EditCommand::Underline));
}

bool HtmlEditor::canHyperlink() const
{
    const CommandStatus s = status(EditCommand::Hyperlink);
    return (s == CommandStatus::Enabled && !d->state.multiCell)
           || (d->ready && s == CommandStatus::Disabled && d->state.collapsed);
}

bool HtmlEditor::canImage() const
{
    return status(EditCommand::Image) == CommandStatus::Enabled;
}
bool HtmlEditor::canHorizontalLine() const
{
    return status(EditCommand::HorizontalLine) == CommandStatus::Enabled;
}
bool HtmlEditor::canIndent() const
{
    return status(EditCommand::Indent) == CommandStatus::Enabled;
}
bool HtmlEditor::canOutdent() const
{
    return status(EditCommand::Outdent) == CommandStatus::Enabled;
}
bool HtmlEditor::isBulleted() const
{
    return status(EditCommand::UnorderedList) == CommandStatus::Latched;
}
bool HtmlEditor::isNumbered() const
{
    return status(EditCommand::OrderedList) == CommandStatus::Latched;
}
bool HtmlEditor::canBullet() const
{
    return onOrEnabled(status(EditCommand::UnorderedList));
}
bool HtmlEditor::canNumber() const
{
    return onOrEnabled(status(EditCommand::OrderedList));
}

void HtmlEditor::toggleBullets()
{
    if (canBullet())
        execCommand(EditCommand::UnorderedList);
}

void HtmlEditor::toggleNumbers()
{
    if (canNumber())
        execCommand(EditCommand::OrderedList);
}

// The page decides against its current state, which may be newer than the
// pushed one.
void HtmlEditor::setBulleted(bool on)
{
    d->write({QStringLiteral("setList"), QStringLiteral("insertUnorderedList"), on});
}

void HtmlEditor::setNumbered(bool on)
{
    d->write({QStringLiteral("setList"), QStringLiteral("insertOrderedList"), on});
}

int HtmlEditor::justify() const
{
    return d->ready ? d->state.justify : 0;
}

void HtmlEditor::setJustify(int value)
{
    if (value >= 0 && value <= 4)
        execCommand(kJustifyCommands[value]);
}

bool HtmlEditor::canJustify(int value) const
{
    if (value < 0 || value > 4)
        return false;
    return onOrEnabled(status(kJustifyCommands[value])) && !(value == JustifyFull && d->state.tableSelected);
}

std::string HtmlEditor::fontName() const
{
    return d->ready ? fromEngine(d->state.fontName) : std::string();
}
void HtmlEditor::setFontName(const std::string &name)
{
    execCommand(EditCommand::FontName, name);
}
int HtmlEditor::fontSize() const
{
    return d->ready ? fontSizeToPoints(d->state.fontSize) : 0;
}
void HtmlEditor::setFontSize(int points)
{
    execCommand(EditCommand::FontSize, std::to_string(points));
}

QColor HtmlEditor::foreColor() const
{
    if (!d->ready || d->state.foreColorIndeterminate)
        return {};
    return colourOf(d->state.foreColor);
}

void HtmlEditor::setForeColor(const QColor &colour)
{
    if (colour.isValid())
        execCommand(EditCommand::ForeColor, colourText(colour).toStdString());
}

bool HtmlEditor::canSetFontName() const
{
    return status(EditCommand::FontName) != CommandStatus::Disabled;
}
bool HtmlEditor::canSetFontSize() const
{
    return status(EditCommand::FontSize) != CommandStatus::Disabled;
}
bool HtmlEditor::canSetForeColor() const
{
    const CommandStatus s = status(EditCommand::ForeColor);
    return s == CommandStatus::Enabled || s == CommandStatus::Indeterminate;
}
bool HtmlEditor::canFontDialog() const
{
    return canSetFontName();
}
std::string HtmlEditor::blockFormat() const
{
    return d->ready ? fromEngine(d->state.blockFormat) : std::string();
}

bool HtmlEditor::isInTableCell() const
{
    return d->ready && d->state.inCell;
}
bool HtmlEditor::documentHasFocus() const
{
    return d->ready && d->state.focused;
}
bool HtmlEditor::canInsertTable() const
{
    return status(EditCommand::InsertTable) == CommandStatus::Enabled;
}
bool HtmlEditor::canInsertRow() const
{
    return status(EditCommand::InsertRow) == CommandStatus::Enabled;
}
bool HtmlEditor::canInsertColumn() const
{
    return status(EditCommand::InsertColumn) == CommandStatus::Enabled;
}
bool HtmlEditor::canInsertCell() const
{
    return status(EditCommand::InsertCell) == CommandStatus::Enabled;
}
bool HtmlEditor::canDeleteRows() const
{
    return status(EditCommand::DeleteRows) == CommandStatus::Enabled && d->state.tableRows > 1;
}
bool HtmlEditor::canDeleteColumns() const
{
    return status(EditCommand::DeleteColumns) == CommandStatus::Enabled && d->state.tableColumns > 1;
}
bool HtmlEditor::canDeleteCells() const
{
    return status(EditCommand::DeleteCells) == CommandStatus::Enabled
           && (d->state.tableColumns > 1 || d->state.tableRows > 1);
}
bool HtmlEditor::canMergeCells() const
{
    return status(EditCommand::MergeCells) == CommandStatus::Enabled;
}
bool HtmlEditor::canSplitCell() const
{
    return status(EditCommand::SplitCell) == CommandStatus::Enabled;
}
bool HtmlEditor::canTableProperties() const
{
    const PushedState &s = d->state;
    return d->ready && (s.inCell || s.multiCell || s.inTableOrCaption || s.tableSelected);
}

namespace {

QJsonObject tableAttrsJson(const HtmlTableAttrs &a)
{
    return {{QStringLiteral("Align"), a.align},
            {QStringLiteral("Background"), cp1252::toUnicode(a.background)},
            {QStringLiteral("BgColor"), colourText(a.bgColor)},
            {QStringLiteral("BorderColor"), colourText(a.borderColor)},
            {QStringLiteral("BorderSize"), a.borderSize},
            {QStringLiteral("CellPadding"), a.cellPadding},
            {QStringLiteral("CellSpacing"), a.cellSpacing},
            {QStringLiteral("Width"), a.width},
            {QStringLiteral("WidthInPercent"), a.widthInPercent}};
}

QJsonObject cellAttrsJson(const HtmlTableCellAttrs &a)
{
    return {{QStringLiteral("Align"), a.align},
            {QStringLiteral("VAlign"), a.vAlign},
            {QStringLiteral("NoWrap"), a.noWrap},
            {QStringLiteral("BorderColor"), colourText(a.borderColor)},
            {QStringLiteral("BgColor"), colourText(a.bgColor)},
            {QStringLiteral("Background"), cp1252::toUnicode(a.background)}};
}

} // namespace

bool HtmlEditor::getTableInfo(int &rows, int &columns, std::string &caption)
{
    const QVariantMap info = d->read({QStringLiteral("tableInfo")}, "the table's facts").toMap();
    if (info.isEmpty())
        return false;
    rows = info.value(QStringLiteral("rows")).toInt();
    columns = info.value(QStringLiteral("columns")).toInt();
    caption = fromEngine(info.value(QStringLiteral("caption")).toString());
    const QVariantMap a = info.value(QStringLiteral("attrs")).toMap();
    // The widths of the fields the table dialog edits.
    tableAttrs.align = a.value(QStringLiteral("Align")).toInt();
    tableAttrs.background = fromEngine(a.value(QStringLiteral("Background")).toString());
    tableAttrs.bgColor = colourOf(a.value(QStringLiteral("BgColor")));
    tableAttrs.borderColor = colourOf(a.value(QStringLiteral("BorderColor")));
    // A page may hold any number: it is clamped to the field, as the table
    // dialog clamps what is typed, never wrapped (a border of 300 is 255,
    // not 44).
    tableAttrs.borderSize = clampedField<uint8_t>(a.value(QStringLiteral("BorderSize")));
    tableAttrs.cellPadding = clampedField<uint8_t>(a.value(QStringLiteral("CellPadding")));
    tableAttrs.cellSpacing = clampedField<uint8_t>(a.value(QStringLiteral("CellSpacing")));
    tableAttrs.width = clampedField<uint16_t>(a.value(QStringLiteral("Width")));
    tableAttrs.widthInPercent = a.value(QStringLiteral("WidthInPercent")).toBool();
    return true;
}

void HtmlEditor::setTableInfo(int rows, int columns, const std::string &caption)
{
    if (!tableSizeAllowed(rows, columns))
        return;
    d->write({QStringLiteral("setTableInfo"), rows, columns, cp1252::toUnicode(caption)});
}

void HtmlEditor::setTableProperties(int rows, int columns, const std::string &caption, bool withCell)
{
    if (!tableSizeAllowed(rows, columns))
        return;
    d->write({QStringLiteral("tableProperties"), rows, columns, cp1252::toUnicode(caption), tableAttrsJson(tableAttrs),
              withCell ? QJsonValue(cellAttrsJson(tableCellAttrs)) : QJsonValue()});
}

void HtmlEditor::applyTableAttrs()
{
    d->write({QStringLiteral("applyTableAttrs"), tableAttrsJson(tableAttrs)});
}

bool HtmlEditor::getCellAttrs()
{
    const QVariantMap a = d->read({QStringLiteral("cellAttrs")}, "the cell's attributes").toMap();
    if (a.isEmpty())
        return false;
    tableCellAttrs.align = a.value(QStringLiteral("Align")).toInt();
    tableCellAttrs.vAlign = a.value(QStringLiteral("VAlign")).toInt();
    tableCellAttrs.noWrap = a.value(QStringLiteral("NoWrap")).toBool();
    tableCellAttrs.borderColor = colourOf(a.value(QStringLiteral("BorderColor")));
    tableCellAttrs.bgColor = colourOf(a.value(QStringLiteral("BgColor")));
    tableCellAttrs.background = fromEngine(a.value(QStringLiteral("Background")).toString());
    return true;
}

void HtmlEditor::applyCellAttrs()
{
    d->write({QStringLiteral("applyCellAttrs"), cellAttrsJson(tableCellAttrs)});
}

void HtmlEditor::insertTable(int rows, int columns, const std::string &caption)
{
    if (!tableSizeAllowed(rows, columns))
        return;
    d->write({QStringLiteral("insertTable"), rows, columns, cp1252::toUnicode(caption), tableAttrsJson(tableAttrs),
              cellAttrsJson(tableCellAttrs)});
}

bool HtmlEditor::showBorders() const
{
    return d->borders;
}

void HtmlEditor::setShowBorders(bool on)
{
    d->borders = on;
    // A document that is not ready yet gets the setting when it is.
    if (d->ready)
        d->page->runJavaScript(Private::call({QStringLiteral("setShowBorders"), on}), kWorld);
    d->notify(Private::EvDisplay);
}

bool HtmlEditor::printToPdf(const QString &path)
{
    return printToPdf(path, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
}

bool HtmlEditor::printToPdf(const QString &path, const QPageLayout &layout)
{
    if (!d->waitReady("the document to print"))
        return false;
    auto result = std::make_shared<std::optional<bool>>();
    QPointer<HtmlEditor> self(this);
    const auto connection = connect(d->page, &QWebEnginePage::pdfPrintingFinished, this,
                                    [result, self](const QString &, bool ok) {
                                        *result = ok;
                                        if (self)
                                            self->d->wake();
                                    });
    d->page->printToPdf(path, layout);
    // Printing lays out every page, which takes longer than a read.
    const bool done = d->waitFor(
        "the PDF file", [result] { return result->has_value(); }, timeout * 6);
    disconnect(connection);
    return done && **result;
}

bool HtmlEditor::print(QPrinter *printer)
{
    if (!printer || !d->waitReady("the document to print"))
        return false;
    auto result = std::make_shared<std::optional<bool>>();
    QPointer<HtmlEditor> self(this);
    const auto connection = connect(d->view, &QWebEngineView::printFinished, this, [result, self](bool ok) {
        *result = ok;
        if (self)
            self->d->wake();
    });
    d->view->print(printer);
    const bool done = d->waitFor(
        "the printer", [result] { return result->has_value(); }, timeout * 6);
    disconnect(connection);
    return done && **result;
}

namespace {
// The seven HTML font sizes in points, as the font size box lists them.
constexpr int kFontPoints[] = {8, 10, 12, 14, 18, 24, 36};
} // namespace

int fontSizeToPoints(int htmlSize)
{
    if (htmlSize < 1)
        return 0;
    return kFontPoints[std::min(htmlSize, 7) - 1];
}

int pointsToFontSize(int points)
{
    int best = 1;
    for (int i = 1; i <= 7; ++i)
        if (std::abs(kFontPoints[i - 1] - points) < std::abs(kFontPoints[best - 1] - points))
            best = i;
    return best;
}
