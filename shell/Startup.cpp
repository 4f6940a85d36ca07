#include "shell/Startup.h"

#include "foundation/AppPaths.h"
#include "platform/Cp1252.h"
#include "platform/ErrorHandling.h"
#include "platform/MessageService.h"
#include "platform/Rtl.h"
#include "platform/SessionLock.h"
#include "platform/editing/EngineCheck.h"
#include "shell/CmdlineSw.h"

#include <QMainWindow>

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

namespace {

std::vector<std::string> argumentsOf(int argc, char **argv)
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(cp1252::fromUnicode(QString::fromLocal8Bit(argv[i])));
    return args;
}

int runGrabbox()
{
    if (!AcquireSessionLock("Grabbox"))
        return 0;
    QApplication::setApplicationDisplayName(QStringLiteral("Pelora Grabbox"));
    // The drop window takes this place once it exists.
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(QStringLiteral("Pelora Grabbox"));
    window->show();
    return QApplication::exec();
}

int runEditor(int startMode)
{
    QApplication::setApplicationDisplayName(QStringLiteral("Pelora Editor"));
    (void)startMode;
    // The data module and the editor window take this place once they exist.
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(QStringLiteral("Pelora Editor"));
    window->show();
    return QApplication::exec();
}

} // namespace

int RunPelora(int argc, char **argv)
{
    InitAppPaths();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PeloraApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelora"));

    if (!RegisterDHTMLEditControl()) {
        messageDlg(MsgKind::Error, kEngineErrorText);
        return 1;
    }
    const StartRequest request = ParseStartRequest(BuildCommandLine(argumentsOf(argc, argv)));
    return request.grabbox ? runGrabbox() : runEditor(request.startMode);
}
