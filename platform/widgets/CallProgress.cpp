#include "platform/widgets/CallProgress.h"

#include "platform/text/Cp1252.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <atomic>
#include <exception>
#include <thread>

namespace callprogress {

namespace {

// Holds off user input to everything but the progress box while a call runs.
// Input is dropped, not deferred: a click made while the call ran must not
// start a command after it.
class InputBlocker : public QObject
{
public:
    InputBlocker() { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
            return !inBox(receiver);
        case QEvent::Close:
            // The window system closing a window whose code waits for us.
            return event->spontaneous() && !inBox(receiver);
        default:
            return false;
        }
    }

private:
    // Any progress box: a timer may start a call while another one waits,
    // and the newer box must take its Cancel.
    static bool inBox(QObject *receiver)
    {
        QWidget *w = qobject_cast<QWidget *>(receiver);
        if (auto *window = qobject_cast<QWindow *>(receiver)) {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->windowHandle() == window)
                    w = top;
        }
        for (; w; w = w->parentWidget())
            if (w->objectName() == QLatin1String(kBoxName))
                return true;
        return false;
    }
};

} // namespace

std::string durationText(long ms)
{
    if (ms >= 120000 && ms % 60000 == 0)
        return std::to_string(ms / 60000) + " minutes";
    if (ms % 1000 == 0)
        return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
    const long tenths = (ms + 50) / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " seconds";
}

void run(const std::string &operation, const std::function<void()> &transfer, const std::function<void()> &cancel)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) {
        transfer();
        return;
    }

    QDialog box(QApplication::activeWindow());
    box.setObjectName(QLatin1String(kBoxName));
    box.setWindowTitle(QStringLiteral("Pelora"));
    box.setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(&box);
    auto *label = new QLabel(cp1252::toUnicode(operation), &box);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto *bar = new QProgressBar(&box);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    layout->addWidget(bar);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &box);
    QPushButton *cancelButton = buttons->button(QDialogButtonBox::Cancel);
    cancelButton->setObjectName(QLatin1String(kCancelName));
    layout->addWidget(buttons);
    box.setMinimumWidth(360);

    bool cancelled = false;
    auto cancelOnce = [&] {
        if (cancelled)
            return;
        cancelled = true;
        label->setText(QStringLiteral("Cancelling..."));
        cancelButton->setEnabled(false);
        cancel();
    };
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, cancelOnce);
    // Escape and the window's close button reject the dialog.
    QObject::connect(&box, &QDialog::rejected, &box, cancelOnce);

    QEventLoop loop;
    std::atomic<bool> done{false};
    std::exception_ptr error;
    const InputBlocker blocker;
    QTimer showTimer;
    showTimer.setSingleShot(true);
    // The caller's wait cursor would hide that the box takes clicks.
    bool arrowPushed = false;
    QObject::connect(&showTimer, &QTimer::timeout, &box, [&] {
        if (done.load() || cancelled)
            return;
        if (QApplication::overrideCursor()) {
            QApplication::setOverrideCursor(Qt::ArrowCursor);
            arrowPushed = true;
        }
        box.show();
    });
    showTimer.start(kShowDelayMs);

    std::thread worker([&] {
        try {
            transfer();
        } catch (...) {
            error = std::current_exception();
        }
        done.store(true);
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    if (!done.load())
        loop.exec();
    // Only the worker ends the loop, unless the application is quitting and
    // ends every loop: then the transfer is stopped rather than waited for.
    if (!done.load())
        cancelOnce();
    worker.join();
    // The worker's quit may still be queued for the loop, which dies here.
    QCoreApplication::removePostedEvents(&loop);
    showTimer.stop();
    box.hide();
    if (arrowPushed)
        QApplication::restoreOverrideCursor();
    if (error)
        std::rethrow_exception(error);
}

} // namespace callprogress
