// The editor role: everything that needs the web engine starts here. This
// file is built into the editor library that the executable loads, so its
// entry sets up the process as the executable does for the drop window.
#include "shell/dropwindow/Startup.h"
#include "shell/editor/EditorCommands.h"

#include "foundation/AppPaths.h"
#include "shell/editor/EditorWindow.h"
#include "shell/editor/EditorWindowIcons.h"
#include "store_publishing/blog/BlogManager.h"
#include "store_publishing/DataModule.h"
#include "shell/editor/draft/EditorStart.h"
#include "store_publishing/WorkPad.h"
#include "store_publishing/ui/PublishersDialog.h"
#include "store_publishing/ui/StoreUi.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/widgets/MessageService.h"
#include "platform/editing/HtmlEditor.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPointer>
#include <QTimer>

#include <future>
#include <memory>

namespace {

// Makes the font database ready and looks up the window's fonts, on a worker
// thread while the engine starts: the first text widget, and the engine's own
// settings, otherwise do it on the GUI thread. The database is shared by the
// threads and safe to use from any of them; the fonts are made here.
void prepareFonts(const std::vector<FontChoice> &fonts, const QString &appFamily, qreal appPointSize)
{
    QFontDatabase::families();
    QFont app(appFamily);
    app.setPointSizeF(appPointSize);
    QFontMetrics(app).horizontalAdvance(QStringLiteral("Ag"));
    for (const FontChoice &choice : fonts)
        QFontMetrics(QFont(QLatin1String(choice.family), choice.pointSize)).horizontalAdvance(QStringLiteral("Ag"));
}

// The longest the window waits for the engine before it shows.
constexpr int kShowWaitMs = 100;

// Shows the window once the engine has taken the post in (its address is
// committed), or after kShowWaitMs at the latest. The window's first paint
// then runs while the page process lays the post out, instead of holding up
// the engine's first steps, which need the GUI thread too.
void showWhenCommitted(EditorWindow &window)
{
    auto show = [w = QPointer<EditorWindow>(&window)] {
        if (!w || w->isVisible())
            return;
        w->show();
    };
    QObject::connect(window.htmlEditor(), &HtmlEditor::documentCommitted, &window, show, Qt::SingleShotConnection);
    QTimer::singleShot(kShowWaitMs, &window, show);
}

int runEditor(int startMode)
{
    QApplication::setApplicationDisplayName(QStringLiteral("Pelora Editor"));
    installStoreUi();
    // The data module opens on a worker thread while the engine starts: the
    // engine's start-up mostly waits on its own threads and page process, and
    // nothing needs the module before the post is composed. The module holds
    // no objects tied to a thread.
    std::future<std::unique_ptr<DataModule>> opening = std::async(std::launch::async,
                                                                  [] { return std::make_unique<DataModule>(); });
    // The bars' pictures are read from their cache meanwhile too, or drawn
    // at a first start.
    prefetchEditorIcons(EditorWindow::startPictures());
    // The editing component comes first, and is given the post as soon as
    // the post is known: the engine then loads it while the rest of the
    // window is built, instead of starting on it once the window stands.
    auto editor = std::make_unique<HtmlEditor>();
    // Nothing draws from the icon theme while the worker may (a message box
    // would).
    waitForEditorIcons();
    // The windows never run without their data module.
    std::unique_ptr<DataModule> dataModule;
    try {
        dataModule = opening.get();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        editor.reset();
        showMessageBox(MessageKind::Error, describeFailure(failure));
        return 1;
    }
    registerPublishingDialogs(dataModule->database());
    EditorStartPost start = prepareStartPost(*dataModule, startMode);
    const bool preset = !start.leftOver && editor->presetDocumentHtml(start.html);
    auto window = std::make_unique<EditorWindow>(editor.release());
    bindAllCommands(*window);
    startWithPost(*window, start, preset);
    showWhenCommitted(*window);
    const int status = QApplication::exec();
    window.reset();
    unregisterPublishingDialogs();
    return status;
}

} // namespace

extern "C" Q_DECL_EXPORT int PeloraEditorMain(int argc, char **argv)
{
    initAppPaths();
    registerEditingScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PeloraApplication app(argc, argv);
    const QFont font = QApplication::font();
    const std::future<void> fonts = std::async(std::launch::async, prepareFonts, EditorWindow::startFonts(),
                                               font.family(), font.pointSizeF());
    if (const int status = startApplication())
        return status;
    return runEditor(parseStartRequest(argumentsOf(argc, argv)).startMode);
}
