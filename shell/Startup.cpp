#include "shell/Startup.h"

#include "foundation/AppPaths.h"
#include "foundation/PlrIni.h"
#include "shell/EditorWindow.h"
#include "shell/GrabboxWindow.h"
#include "store_publishing/BlogManager.h"
#include "store_publishing/DataModule.h"
#include "store_publishing/WorkPad.h"
#include "store_publishing/ui/PublishersDialog.h"
#include "platform/Cp1252.h"
#include "platform/ErrorHandling.h"
#include "platform/MessageService.h"
#include "platform/Rtl.h"
#include "platform/editing/EngineCheck.h"
#include "platform/editing/ProfDHTMLEdit.h"
#include "shell/CmdlineSw.h"


#include <memory>

bool RegisterDHTMLEditControl() { return EditingEngineAvailable(); }

StartRequest ParseStartRequest(const std::string &cmdLine)
{
    StartRequest r;
    std::string value;
    GetCmdLineSwitchValue(cmdLine, 0, 'a', true, value);
    r.grabbox = rtl::sameText(StripQuotes(value), "Grabbox");
    if (!r.grabbox && GetCmdLineSwitchValue(cmdLine, 0, 'p', true, value))
        r.startMode = rtl::strToIntDef(StripQuotes(value), kStartBlank);
    return r;
}

std::unique_ptr<Tdm_Pelora> CreateDataModule()
{
    try {
        return std::make_unique<Tdm_Pelora>();
    } catch (...) {
        messageDlg(MsgKind::Error, DescribeFailure(std::current_exception()));
        return nullptr;
    }
}

namespace {

std::vector<std::string> argumentsOf(int argc, char **argv)
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(cp1252::fromUnicode(QString::fromLocal8Bit(argv[i])));
    return args;
}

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

int RunPelora(int argc, char **argv)
{
    InitAppPaths();
    registerEditingScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PeloraApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelora"));
    CreatePlrINI();

    if (!RegisterDHTMLEditControl()) {
        messageDlg(MsgKind::Error, kEngineErrorText);
        return 1;
    }
    const StartRequest request = ParseStartRequest(BuildCommandLine(argumentsOf(argc, argv)));
    return request.grabbox ? RunGrabboxRole() : runEditor(request.startMode);
}
