// An editor process of the collected items, beside itself:
//   (no argument)  imports the drop packages of its DropData folder into the
//                  WorkPad;
//   compose        imports, composes and clears as the editor's start does
//                  (its post kept in a draft file until the end, as the
//                  editor keeps it until it is posted), and writes the
//                  post's HTML to standard output;
//   drafts         claims every draft no running editor owns, writes the
//                  HTML of each to standard output and removes it, as
//                  editors that open them and post them;
//   hold           holds the WorkPad lock, says "held" on standard output,
//                  and lets go when its standard input closes.
// After "compose" one of:
//   stop-after-commit  says "committed" on a line of its own once its import
//                      is committed, before any file is deleted, and waits
//                      there until its standard input closes (or it is
//                      killed);
//   slow-window        says "composed" once the post is composed and waits
//                      until its standard input closes before it lets its
//                      event loop run, as an editor whose window is slow to
//                      open.
// Message boxes go to standard error. The question while another process
// holds the lock is answered Retry, after "asked" on standard output.
#include "foundation/AppPaths.h"
#include "foundation/ProgramSettings.h"
#include "platform/widgets/MessageService.h"
#include "store_publishing/DataModule.h"
#include "store_publishing/PostDraft.h"
#include "store_publishing/WorkPad.h"
#include "store_publishing/ui/StoreUi.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

void say(const char *line)
{
    std::puts(line);
    std::fflush(stdout);
}

void waitForEndOfInput()
{
    while (std::getchar() != EOF) {
    }
}

class StreamMessages : public MessageService
{
public:
    QMessageBox::StandardButton show(const MessageRequest &request) override
    {
        std::fprintf(stderr, "message: %s\n", request.text.c_str());
        if (request.buttons & QMessageBox::Retry) {
            say("asked");
            return QMessageBox::Retry;
        }
        return QMessageBox::Ok;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    initAppPaths();
    createProgramSettings();
    StreamMessages messages;
    setMessageService(&messages);
    installStoreUi();
    const char *mode = argc > 1 ? argv[1] : "";
    const char *option = argc > 2 ? argv[2] : "";
    try {
        DataModule dm;
        if (std::strcmp(mode, "compose") == 0) {
            if (std::strcmp(option, "stop-after-commit") == 0)
                setWorkPadCommitHook([] {
                    say("committed");
                    waitForEndOfInput();
                });
            const DraftFile draft = DraftFile::createOwn(dm.dataFolder());
            const std::string html = composeCollectedItems(dm, draftKeeper(&draft, dm.dataFolder())).post.html;
            if (std::strcmp(option, "slow-window") == 0) {
                say("composed");
                waitForEndOfInput();
                // What is queued for the event loop runs now, as in the
                // editor once its window is up.
                QTimer::singleShot(0, &app, &QCoreApplication::quit);
                QCoreApplication::exec();
            }
            std::fwrite(html.data(), 1, html.size(), stdout);
            draft.remove();
        } else if (std::strcmp(mode, "drafts") == 0) {
            while (const std::optional<DraftFile> draft = DraftFile::claimLeftOver(dm.dataFolder())) {
                PostDraft post = draft->read().value_or(PostDraft());
                takeOverWorkPadRows(dm, *draft, post);
                std::fwrite(post.html.data(), 1, post.html.size(), stdout);
                draft->remove();
            }
        } else if (std::strcmp(mode, "hold") == 0) {
            WorkPadLock lock(dm);
            say("held");
            waitForEndOfInput();
        } else {
            importDroppedPackages(dm);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        setMessageService(nullptr);
        return 1;
    }
    freeProgramSettings();
    setMessageService(nullptr);
    return 0;
}
