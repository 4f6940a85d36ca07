/*
 * Bundles the message boxes, wait cursor and event pumping into three sets of callbacks and
 * installs each set: one for the data module, one for the WorkPad and one for the image check. The
 * database wait is split into slices. On the GUI thread, each slice shows the busy cursor once,
 * processes events without user input and then sleeps out the remainder. databaseWaitEnded undoes
 * the cursor. removeStoreUi installs empty sets in all three places.
 */
#include "store_publishing/ui/StoreUi.h"

#include "foundation/AppPaths.h"
#include "foundation/ui/UiHelpers.h"
#include "platform/text/Cp1252.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/widgets/MessageService.h"
#include "store_publishing/DataModule.h"
#include "store_publishing/ImageRetouch.h"
#include "store_publishing/WorkPad.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>

namespace {

// --- The data module -----------------------------------------------------------

// A wait for another window's write lock (up to the busy time-out) must not
// freeze this one: on the window thread the wait shows the busy cursor and
// lets the windows repaint and timers run, holding user input back, so no
// second command starts meanwhile. Elsewhere it simply sleeps.
bool onWindowThread()
{
    // Without a QGuiApplication, for example in a console or core-only process, there is no window
    // thread and every wait just sleeps.
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// Set only on the window thread; it makes sure the override cursor is pushed once per wait and
// popped once.
bool g_busyCursorShown = false;

void databaseWaitSlice(int ms)
{
    if (!onWindowThread()) {
        QThread::msleep(ulong(ms));
        return;
    }
    if (!g_busyCursorShown) {
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        g_busyCursorShown = true;
    }
    // Each call takes about ms in total. For example, with ms = 50 and event processing that
    // returns after 20 ms, the thread then sleeps the remaining 30 ms.
    const QDeadlineTimer slice(ms);
    // ExcludeUserInputEvents holds clicks and keys back, so no second command can start while the
    // lock is awaited.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, ms);
    if (const qint64 left = slice.remainingTime(); left > 0)
        QThread::msleep(ulong(left));
}

void databaseWaitEnded()
{
    // Restores the cursor only if a slice pushed it and only on the window thread, so an end
    // without a wait leaves the cursor alone.
    if (g_busyCursorShown && onWindowThread()) {
        g_busyCursorShown = false;
        QGuiApplication::restoreOverrideCursor();
    }
}

DataModuleUi dataModuleUi()
{
    DataModuleUi ui;
    ui.showDatabaseFailure = [](const std::string &text) { showMessageBox(MessageKind::Error, text); };
    ui.waitForDatabase = databaseWaitSlice;
    ui.databaseWaitEnded = databaseWaitEnded;
    ui.handleFailure = handleException;
    return ui;
}

// --- The collected items -------------------------------------------------------

WorkPadUi workPadUi()
{
    WorkPadUi ui;
    // Only Retry returns true, so closing the box counts as Cancel.
    ui.retryHeldLock = [](const std::string &holder) {
        return showMessageBox(MessageKind::Warning,
                              holder
                                  + "\r\n\r\nRetry to wait for it again, or Cancel to open a "
                                    "blank post and leave the collected items for later.",
                              QMessageBox::Retry | QMessageBox::Cancel)
               == QMessageBox::Retry;
    };
    ui.reportUndeletedFiles = [](const std::string &text) { showMessageBox(MessageKind::Error, text); };
    ui.reportRefusedPackages = [](const std::string &text) { showMessageBox(MessageKind::Error, text); };
    ui.beginWait = beginWait;
    ui.endWait = endWait;
    ui.handleFailure = handleException;
    return ui;
}

// --- The image check -----------------------------------------------------------

RetouchPrompts retouchPrompts()
{
    RetouchPrompts p;
    p.askSaveChangedPage = [] {
        switch (showMessageBox(MessageKind::Confirmation, "Page has been modified. Save it?",
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
        // NoButton covers a box closed without any choice, which is treated like Cancel.
        case QMessageBox::Cancel:
        case QMessageBox::NoButton:
            return PageChangeAnswer::Cancel;
        case QMessageBox::Yes:
            return PageChangeAnswer::Save;
        // Any other answer, in practice No, discards the changes.
        default:
            return PageChangeAnswer::Discard;
        }
    };
    p.warnNoColorQuantization = [] {
        showMessageBox(MessageKind::Warning,
                       "When converting to 16 or 256 colors it is\r"
                       "recommended to use the Format Conversion operation\r"
                       "as the Resize operation will not perform color\r"
                       "quantization.",
                       QMessageBox::Ok);
    };
    p.confirmOverwrite = [](const std::string &path) {
        return showMessageBox(MessageKind::Confirmation, "File " + path + " exists.\r Overwrite ?",
                              QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes;
    };
    p.tellExtensionMissing = [] {
        showMessageBox(MessageKind::Confirmation, "An extension must be specifed to indicate\r the file format.",
                       QMessageBox::Ok);
    };
    p.tellMultiPageNeedsTiff = [] {
        showMessageBox(MessageKind::Error, "Multi part images must be saved as TIF files.", QMessageBox::Ok);
    };
    p.askUploadUnchanged = [](const std::string &path, std::exception_ptr failure) {
        const std::string name = cp1252::fromUnicode(QFileInfo(toQtPath(path)).fileName());
        std::string why = exceptionMessage(failure);
        // The file name is put in front only when the message lacks it. For example, the name
        // a.jpg and the message "bad header" become "a.jpg cannot be opened: bad header".
        if (why.find(name) == std::string::npos)
            why = name + " cannot be opened: " + why;
        return showMessageBox(MessageKind::Warning, why + "\r\n\r\n" + kUploadUnchangedQuestion,
                              QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes;
    };
    p.beginWait = beginWait;
    p.endWait = endWait;
    return p;
}

} // namespace

void installStoreUi()
{
    setDataModuleUi(dataModuleUi());
    setWorkPadUi(workPadUi());
    // Goes through installRetouchPrompts, so the retouch dialogs and this function install the
    // same prompts.
    installRetouchPrompts();
}

void installRetouchPrompts()
{
    setRetouchPrompts(retouchPrompts());
}

void removeStoreUi()
{
    // Empty sets put the quiet defaults back in all three places.
    setDataModuleUi({});
    setWorkPadUi({});
    setRetouchPrompts({});
}
