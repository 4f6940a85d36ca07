// An editor process with its real window, started as the editor role starts
// (EditorStart.h), for tests that kill it:
//   type           composes the collected items, then types a word every
//                  150 ms into the document ("word-0001", ...) and says
//                  "kept N" once the draft file holds word N;
//   post PORT      composes the collected items, says "posting" and posts
//                  them to the MetaWeblog server on loopback PORT, then says
//                  "posted" and waits;
//   recover        as the editors after a kill: opens every draft left over
//                  and composes what the WorkPad still holds, writing the
//                  HTML of each to standard output; every draft then goes.
// Questions are answered Yes in "recover", No otherwise; message boxes go
// to standard error.
#include "foundation/AppPaths.h"
#include "foundation/ProgramSettings.h"
#include "platform/editing/HtmlEditor.h"
#include "platform/widgets/MessageService.h"
#include "shell/dropwindow/Startup.h"
#include "shell/editor/EditorCommands.h"
#include "shell/editor/draft/EditorStart.h"
#include "shell/editor/EditorWindow.h"
#include "foundation/Schema.h"
#include "store_publishing/DataModule.h"
#include "store_publishing/DataRows.h"
#include "store_publishing/blog/BlogTypes.h"
#include "store_publishing/ui/StoreUi.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>
#include <cstring>

namespace {

void say(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class StreamMessages : public MessageService
{
public:
    QMessageBox::StandardButton yes = QMessageBox::No;
    QMessageBox::StandardButton show(const MessageRequest &request) override
    {
        std::fprintf(stderr, "message: %s\n", request.text.c_str());
        if (request.buttons & QMessageBox::Yes)
            return yes == QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::No;
        return QMessageBox::Ok;
    }
};

bool runUntil(const std::function<bool()> &pred, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

std::unique_ptr<EditorWindow> openWindow(EditorStartPost &start)
{
    auto window = std::make_unique<EditorWindow>();
    bindAllCommands(*window);
    startWithPost(*window, start, false);
    window->show();
    if (!runUntil([&] { return window->htmlEditor()->isReady() && window->htmlEditor()->isModified() == false; }, 60000))
        say("not ready");
    return window;
}

int type(DataModule &dm)
{
    EditorStartPost start = prepareStartPost(dm, kStartCompose);
    auto window = openWindow(start);
    const std::string path = window->draftFile()->path();
    window->htmlEditor()->focusDocument();
    window->htmlEditor()->placeCaret(CaretPlace::DocumentEnd);
    say("composed");
    // A word every 150 ms, as a steady typist; "kept N" once the draft file
    // holds word N (and every word before it).
    const QRegularExpression words(QStringLiteral("word-(\\d{4})"));
    int kept = 0;
    for (int n = 1; n <= 9999; ++n) {
        char word[32];
        std::snprintf(word, sizeof word, " word-%04d", n);
        window->htmlEditor()->insertTextAtCaret(word);
        runUntil([] { return false; }, 150);
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        int last = 0;
        QRegularExpressionMatchIterator it = words.globalMatch(QString::fromLatin1(f.readAll()));
        while (it.hasNext())
            last = std::max(last, it.next().captured(1).toInt());
        if (last > kept) {
            kept = last;
            say("kept " + std::to_string(kept));
        }
    }
    return 0;
}

// The scripted server as the one MetaWeblog publisher.
void addScriptedPublisher(DataModule &dm, int port)
{
    DataRow row = doNewRecord(dbTable::Publishers);
    row.set(dbField::DisplayName, std::string("Scripted"));
    row.set(dbField::Host, std::string("127.0.0.1"));
    row.set(dbField::Port, int64_t{port});
    row.set(dbField::EndPoint, std::string("/RPC2"));
    row.set(dbField::BlogID, std::string("7"));
    row.set(dbField::UName, std::string("joe"));
    row.set(dbField::PWD, setPasswordText("secret"));
    row.set(dbField::SupportedAPI, int64_t{SupportedApi::MetaWebLog});
    postNewRow(dm.database(), row);
}

int post(DataModule &dm, int port)
{
    addScriptedPublisher(dm, port);
    EditorStartPost start = prepareStartPost(dm, kStartCompose);
    auto window = openWindow(start);
    window->titleEdit()->setText(QStringLiteral("Killed while posting"));
    say("posting");
    window->action("publishPost")->trigger();
    say("posted " + window->currentPostId());
    runUntil([] { return false; }, 60000);
    return 0;
}

int recover(DataModule &dm, StreamMessages &messages)
{
    messages.yes = QMessageBox::Yes;
    for (;;) {
        EditorStartPost start = prepareStartPost(dm, kStartBlank);
        if (!start.leftOver)
            break;
        std::fwrite(start.html.data(), 1, start.html.size(), stdout);
        std::printf("\n[draft mayExist=%d postId=%s]\n", start.leftOver->mayExist ? 1 : 0,
                    start.leftOver->postId.c_str());
        start.draft->remove();
    }
    messages.yes = QMessageBox::No;
    EditorStartPost start = prepareStartPost(dm, kStartCompose);
    std::fwrite(start.html.data(), 1, start.html.size(), stdout);
    if (start.draft)
        start.draft->remove();
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    registerEditingScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    initAppPaths();
    createProgramSettings();
    StreamMessages messages;
    setMessageService(&messages);
    installStoreUi();
    const char *mode = argc > 1 ? argv[1] : "";
    int status = 2;
    {
        DataModule dm;
        if (std::strcmp(mode, "type") == 0)
            status = type(dm);
        else if (std::strcmp(mode, "post") == 0 && argc > 2)
            status = post(dm, std::atoi(argv[2]));
        else if (std::strcmp(mode, "recover") == 0)
            status = recover(dm, messages);
    }
    setMessageService(nullptr);
    return status;
}
