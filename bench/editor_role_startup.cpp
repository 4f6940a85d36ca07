// Start-up of the real editor role to an editable document: the editor
// library's entry, called as the executable calls it (data module, window,
// post), with a watcher that reports the moment the window's document is in
// design mode and holds the post. Run it from a folder of its own (it keeps
// its Data and DropData beside itself, as the program does).
//
//   editor_role_startup blank      a blank post
//   editor_role_startup compose    the 40 KB post, collected in DropData first
#include "bench/editing_startup_doc.h"
#include "foundation/AppPaths.h"
#include "foundation/ContentPackager.h"
#include "foundation/DropData.h"
#include "platform/Cp1252.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <cstdio>
#include <memory>

namespace {

int g_minBodyLength = 0;

void watchForEditableDocument()
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(2);
    auto pending = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, [pending] {
        if (*pending)
            return;
        for (QWidget *w : QApplication::allWidgets()) {
            auto *view = qobject_cast<QWebEngineView *>(w);
            if (!view)
                continue;
            *pending = true;
            view->page()->runJavaScript(
                QStringLiteral("document.designMode === 'on' && document.body ? document.body.innerHTML.length : -1"),
                QWebEngineScript::UserWorld, [pending](const QVariant &length) {
                    *pending = false;
                    if (length.toInt() >= g_minBodyLength)
                        reportEditableAndExit();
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
    const bool compose = argc > 1 && QByteArray(argv[1]) == "compose";
    if (compose) {
        InitAppPaths();
        const std::string folder = AppPath + "DropData/";
        QDir().mkpath(toQtPath(folder));
        const std::string html = cp1252::fromUtf8Html(editingStartupDocument().toStdString());
        TPLR_ContentPackager packager(folder);
        packager.SavePackage(packager.BuildPackage(itHTML, "Post", "A post", "", "", "", html));
        g_minBodyLength = 30000;
    }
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
