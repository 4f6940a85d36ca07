// The editor role: everything that needs the web engine starts here. This
// file is built into the editor library that the executable loads, so its
// entry sets up the process as the executable does for the drop window.
#include "shell/Startup.h"

#include "foundation/AppPaths.h"
#include "shell/EditorWindow.h"
#include "store_publishing/BlogManager.h"
#include "store_publishing/DataModule.h"
#include "store_publishing/WorkPad.h"
#include "store_publishing/ui/PublishersDialog.h"
#include "platform/ErrorHandling.h"
#include "platform/editing/ProfDHTMLEdit.h"

#include <QApplication>

#include <memory>

namespace {

int runEditor(int startMode)
{
    QApplication::setApplicationDisplayName(QStringLiteral("Pelora Editor"));
    // The windows never run without their data module.
    std::unique_ptr<Tdm_Pelora> dataModule = CreateDataModule();
    if (!dataModule)
        return 1;
    RegisterPublishingDialogs(dataModule->Database());
    auto window = std::make_unique<Tdlg_PLRHTMLEditor>();
    std::string title, html;
    if (startMode == kStartBlank)
        html = BlankPostHTML();
    else if (startMode == kStartCompose)
        // A failure here is reported like any other; the window still opens.
        guarded([&] {
            SetWorkPadUploader([](std::vector<std::string> &lines) { PLRBlogManager->UploadFiles(lines); });
            ComposeCollectedItems(*dataModule, title, html);
        });
    window->EditPost(title, html);
    window->show();
    const int status = QApplication::exec();
    window.reset();
    UnregisterPublishingDialogs();
    return status;
}

} // namespace

extern "C" Q_DECL_EXPORT int PeloraEditorMain(int argc, char **argv)
{
    InitAppPaths();
    registerEditingScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PeloraApplication app(argc, argv);
    if (const int status = StartApplication())
        return status;
    return runEditor(ParseStartRequest(argumentsOf(argc, argv)).startMode);
}
