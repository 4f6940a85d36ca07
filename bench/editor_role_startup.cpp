// Start-up of the real editor role to an editable document: the editor
// library's entry, called as the executable calls it (data module, window,
// post), with a watcher that reports the moment the window's document is in
// design mode and holds the post. Run it from a folder of its own (it keeps
// its Data and DropData beside itself, as the program does).
//
//   editor_role_startup blank      a blank post
//   editor_role_startup collect    collects the 40 KB post in DropData (not timed)
//   editor_role_startup compose    composes what was collected
#include "bench/editing_startup_doc.h"
#include "foundation/AppPaths.h"
#include "foundation/ContentPackager.h"
#include "foundation/DropData.h"
#include "platform/text/Cp1252.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <cstdio>
#include <memory>

namespace {

int g_minBodyLength = 0;
// The document is editable once it is in design mode, holds the post, and
// the window has been painted: a user can type into it then.
bool g_documentReady = false;
bool g_windowPainted = false;

void reportOnceEditable()
{
    if (g_documentReady && g_windowPainted)
        reportEditableAndExit();
}

class PaintWatcher : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            g_windowPainted = true;
            QTimer::singleShot(0, [] { reportOnceEditable(); });
        }
        return QObject::eventFilter(watched, event);
    }
};

// One look at the document. While it is not ready, the look is taken again a
// little later.
void checkEditable(QPointer<QWebEngineView> view)
{
    view->page()
        ->runJavaScript(QStringLiteral(
                            "document.designMode === 'on' && document.body ? document.body.innerHTML.length : -1"),
                        QWebEngineScript::UserWorld, [view](const QVariant &length) {
                            if (length.toInt() >= g_minBodyLength) {
                                g_documentReady = true;
                                reportOnceEditable();
                                return;
                            }
                            if (view)
                                QTimer::singleShot(5, view, [view] { checkEditable(view); });
                        });
}

// Finds the window's view, then watches it as the bare program watches its
// own: a look at the document once a load has finished. Asking the page over
// and over while it loads would give the role's GUI thread, which the engine
// needs too, work of the bench's own.
void watchForEditableDocument()
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        for (QWidget *w : QApplication::allWidgets()) {
            auto *view = qobject_cast<QWebEngineView *>(w);
            if (!view)
                continue;
            timer->stop();
            view->window()->installEventFilter(new PaintWatcher);
            QObject::connect(view->page(), &QWebEnginePage::loadFinished, view, [view](bool ok) {
                if (ok)
                    checkEditable(view);
            });
            return;
        }
    });
    timer->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForEditableDocument)

int main(int argc, char **argv)
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    // The post is collected by a run of its own before the timed one, as the
    // drop window collects it before the editor starts.
    if (mode == "collect") {
        initAppPaths();
        const std::string folder = appPath() + "DropData/";
        QDir().mkpath(toQtPath(folder));
        const std::string html = cp1252::fromUtf8Html(editingStartupDocument().toStdString());
        ContentPackager packager(folder);
        packager.savePackage(packager.buildPackage(itHTML, "Post", "A post", "", "", "", html));
        return 0;
    }
    const bool compose = mode == "compose";
    if (compose)
        g_minBodyLength = 30000;
    QLibrary library(QStringLiteral(PELORA_EDITOR_LIBRARY));
    using Entry = int (*)(int, char **);
    auto entry = reinterpret_cast<Entry>(library.resolve("PeloraEditorMain"));
    if (!entry) {
        std::fprintf(stderr, "%s\n", qPrintable(library.errorString()));
        return 1;
    }
    char role[] = "-a=Editor";
    char blank[] = "-p=\"-2\"";
    char collected[] = "-p=\"-1\"";
    char *args[] = {argv[0], role, compose ? collected : blank, nullptr};
    return entry(3, args);
}
