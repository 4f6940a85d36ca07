#include "shell/dropwindow/Startup.h"

#include "foundation/AppPaths.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Constants.h"
#include "shell/dropwindow/DropWindow.h"
#include "store_publishing/DataModule.h"
#include "store_publishing/ui/StoreUi.h"
#include "platform/text/Cp1252.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/widgets/MessageService.h"
#include "platform/text/StringUtils.h"
#include "platform/system/EngineCheck.h"
#include "shell/dropwindow/CommandLineSwitch.h"

#include <QApplication>
#include <QIcon>
#include <QLibrary>
#include <QStringList>

#include <memory>

bool registerEditingComponent()
{
    return editingEngineAvailable();
}

QIcon applicationIcon()
{
    // The resources of a static library are registered by hand.
    static const bool registered = [] {
        Q_INIT_RESOURCE(pelora);
        return true;
    }();
    (void) registered;
    return QIcon(QStringLiteral(":/pelora/pelora.svg"));
}

StartRequest parseStartRequest(const std::vector<std::string> &args)
{
    // Only the arguments after the program count: the program's own path
    // (a folder may be named with blanks, quotes or "-") never reaches the
    // switch parser, which is given a plain program word in its place.
    std::vector<std::string> words{exeFileName};
    if (args.size() > 1)
        words.insert(words.end(), args.begin() + 1, args.end());
    return parseStartRequest(buildCommandLine(words));
}

StartRequest parseStartRequest(const std::string &cmdLine)
{
    StartRequest r;
    std::string value;
    getCmdLineSwitchValue(cmdLine, 0, 'a', true, value);
    r.grabbox = strings::equalsIgnoringCase(stripQuotes(value), "Grabbox");
    if (!r.grabbox && getCmdLineSwitchValue(cmdLine, 0, 'p', true, value))
        r.startMode = strings::toInt32(stripQuotes(value)).value_or(kStartBlank);
    return r;
}

std::unique_ptr<DataModule> createDataModule()
{
    try {
        return std::make_unique<DataModule>();
    } catch (...) {
        showMessageBox(MessageKind::Error, describeFailure(std::current_exception()));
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
    for (const QString &folder : {toQtPath(appPath()), QStringLiteral(PELORA_EDITOR_LIBRARY_DIR "/")}) {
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
    showMessageBox(MessageKind::Error,
                   "Unable to load the editor: " + cp1252::fromUnicode(tried.join(QStringLiteral("; "))));
    return 1;
}

} // namespace

int startApplication()
{
    QApplication::setApplicationName(QStringLiteral("Pelora"));
    QApplication::setWindowIcon(applicationIcon());
    createProgramSettings();
    installStoreUi();
    if (!registerEditingComponent()) {
        showMessageBox(MessageKind::Error, kEngineErrorText);
        return 1;
    }
    return 0;
}

int runProgram(int argc, char **argv)
{
    initAppPaths();
    const StartRequest request = parseStartRequest(argumentsOf(argc, argv));
    if (!request.grabbox)
        return runEditorLibrary(argc, argv);
    PeloraApplication app(argc, argv);
    if (const int status = startApplication())
        return status;
    return runGrabboxRole();
}
