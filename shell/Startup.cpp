#include "shell/Startup.h"

#include "foundation/AppPaths.h"
#include "foundation/PlrIni.h"
#include "foundation/uconst_PLR.h"
#include "shell/GrabboxWindow.h"
#include "store_publishing/DataModule.h"
#include "platform/Cp1252.h"
#include "platform/ErrorHandling.h"
#include "platform/MessageService.h"
#include "platform/Rtl.h"
#include "platform/EngineCheck.h"
#include "shell/CmdlineSw.h"

#include <QLibrary>
#include <QStringList>

#include <memory>

bool RegisterDHTMLEditControl() { return EditingEngineAvailable(); }

StartRequest ParseStartRequest(const std::vector<std::string> &args)
{
    // Only the arguments after the program count: the program's own path
    // (a folder may be named with blanks, quotes or "-") never reaches the
    // switch parser, which is given a plain program word in its place.
    std::vector<std::string> words{ExeFileName};
    if (args.size() > 1)
        words.insert(words.end(), args.begin() + 1, args.end());
    return ParseStartRequest(BuildCommandLine(words));
}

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

std::vector<std::string> argumentsOf(int argc, char **argv)
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(cp1252::fromUnicode(QString::fromLocal8Bit(argv[i])));
    return args;
}

namespace {

using EditorRoleEntry = int (*)(int, char **);

// The editor role lives in a library of its own, with the web engine and
// every window built on it, so that the drop window (always running) never
// maps the engine. It is looked for beside the executable, then where it was
// built.
int runEditorLibrary(int argc, char **argv)
{
    QStringList tried;
    for (const QString &folder : {toQtPath(AppPath), QStringLiteral(PELORA_EDITOR_LIBRARY_DIR "/")}) {
        QLibrary library(folder + QStringLiteral(PELORA_EDITOR_LIBRARY_NAME));
        if (!library.load()) {
            tried << library.errorString();
            continue;
        }
        if (auto entry = reinterpret_cast<EditorRoleEntry>(library.resolve("PeloraEditorMain")))
            return entry(argc, argv);
        tried << library.errorString();
    }
    PeloraApplication app(argc, argv);
    messageDlg(MsgKind::Error, "Unable to load the editor: " + cp1252::fromUnicode(tried.join(QStringLiteral("; "))));
    return 1;
}

} // namespace

int StartApplication()
{
    QApplication::setApplicationName(QStringLiteral("Pelora"));
    CreatePlrINI();
    if (!RegisterDHTMLEditControl()) {
        messageDlg(MsgKind::Error, kEngineErrorText);
        return 1;
    }
    return 0;
}

int RunPelora(int argc, char **argv)
{
    InitAppPaths();
    const StartRequest request = ParseStartRequest(argumentsOf(argc, argv));
    if (!request.grabbox)
        return runEditorLibrary(argc, argv);
    PeloraApplication app(argc, argv);
    if (const int status = StartApplication())
        return status;
    return RunGrabboxRole();
}
