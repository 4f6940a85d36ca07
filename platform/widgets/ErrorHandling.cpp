/*
 * Sends every exception that escapes a command or an event handler through one handler, which
 * tries the installed hook first, shows ordinary failures in a message box, and passes only what
 * is left to the crash reporter. The reporter is a replaceable function kept in a file-scope
 * variable. When it is empty, a dialog shows the exception's type and message if a QApplication
 * exists, and otherwise one line goes to stderr. The application subclass catches whatever event
 * delivery throws, so nothing unwinds through Qt's loop.
 */
#include "platform/widgets/ErrorHandling.h"

#include "platform/text/Cp1252.h"
#include "platform/widgets/MessageService.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Empty until setCrashReporter fills it. While it is empty, handleException falls back to the
// dialog or to stderr.
CrashReporter g_reporter;

// Blocks until closed. Send Bug Report hands a mailto link, carrying the same report text as its
// body, to the desktop's mail handler and then accepts. Continue Application just rejects. The
// caller carries on the same way after either.
void showCrashDialog(const std::string &message, const std::string &type)
{
    QDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(QStringLiteral("Pelora"));
    auto *layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(QStringLiteral("An error occurred in the application."), &dlg));
    auto *details = new QPlainTextEdit(&dlg);
    const QString report = QStringLiteral("Exception: %1\nMessage: %2\n")
                               .arg(QString::fromStdString(type), cp1252::toUnicode(message));
    details->setPlainText(report);
    details->setReadOnly(true);
    layout->addWidget(details);
    auto *buttons = new QDialogButtonBox(&dlg);
    auto *mail = buttons->addButton(QStringLiteral("Send Bug Report"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("Continue Application"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    QObject::connect(mail, &QPushButton::clicked, &dlg, [&] {
        QUrl url(QStringLiteral("mailto:") + QLatin1String(kBugReportAddress));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("subject"), QLatin1String(kBugReportSubject));
        query.addQueryItem(QStringLiteral("body"), report);
        url.setQuery(query);
        QDesktopServices::openUrl(url);
        dlg.accept();
    });
    layout->addWidget(buttons);
    dlg.exec();
}

} // namespace

void setCrashReporter(CrashReporter reporter)
{
    g_reporter = std::move(reporter);
}

void handleException(std::exception_ptr e) noexcept
{
    try {
        // A hook that returns true has taken the exception; returning false lets it go on to the
        // checks below.
        if (const ExceptionHook hook = exceptionHook(); hook && hook(e))
            return;
        const std::string message = exceptionMessage(e);
        // A user's cancel is still shown, but as information rather than as an error.
        if (isOrdinaryFailure(e)) {
            showMessageBox(isUserCancel(e) ? MessageKind::Information : MessageKind::Error, message);
            return;
        }
        const std::string type = exceptionTypeName(e);
        if (g_reporter)
            g_reporter(message, type);
        else if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            showCrashDialog(message, type);
        else
            std::fprintf(stderr, "Pelora: unhandled exception: %s\n", message.c_str());
    } catch (...) {
        // Keeps the noexcept promise: a throw leaving this function would end the process.
        std::fprintf(stderr, "Pelora: exception while reporting an exception\n");
    }
}

PeloraApplication::PeloraApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{}

// The event whose handler threw is reported and then counted as not handled (false), and the event
// loop keeps running.
bool PeloraApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleException(std::current_exception());
        return false;
    }
}
