#include "platform/widgets/ErrorHandling.h"

#include "platform/text/Cp1252.h"
#include "platform/widgets/MessageService.h"
#include "platform/database/SqliteDatabase.h"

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
#include <cxxabi.h>
#include <filesystem>
#include <ios>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <typeinfo>

namespace {

// Set by the data module, which may be made on a worker thread while the
// GUI thread already handles failures.
std::mutex g_hookMutex;
ExceptionHook g_hook;

ExceptionHook currentHook()
{
    const std::lock_guard<std::mutex> lock(g_hookMutex);
    return g_hook;
}
CrashReporter g_reporter;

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

std::string demangled(const char *name)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

} // namespace

std::string exceptionTypeName(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &x) {
        return demangled(typeid(x).name());
    } catch (...) {
        const std::type_info *t = abi::__cxa_current_exception_type();
        return t ? demangled(t->name()) : std::string("unknown exception");
    }
}

bool isOrdinaryFailure(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const OrdinaryError &) {
        return true;
    } catch (const SqliteError &x) {
        switch (x.code() & 0xFF) {
        case SQLITE_BUSY: case SQLITE_LOCKED: case SQLITE_READONLY: case SQLITE_IOERR: case SQLITE_FULL:
        case SQLITE_CANTOPEN: case SQLITE_PERM: case SQLITE_CORRUPT: case SQLITE_NOTADB: case SQLITE_AUTH:
            return true;
        default:
            return false;
        }
    } catch (const std::filesystem::filesystem_error &) {
        return true;
    } catch (const std::ios_base::failure &) {
        return true;
    } catch (...) {
        return false;
    }
}

bool isUserCancel(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const OrdinaryError &x) {
        return x.cancelledByUser();
    } catch (...) {
        return false;
    }
}

void setExceptionHook(ExceptionHook hook)
{
    const std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hook = std::move(hook);
}

void setCrashReporter(CrashReporter reporter) { g_reporter = std::move(reporter); }

std::string exceptionMessage(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &x) {
        return x.what();
    } catch (...) {
        return "Unknown exception";
    }
}

void handleException(std::exception_ptr e) noexcept
{
    try {
        if (const ExceptionHook hook = currentHook(); hook && hook(e))
            return;
        const std::string message = exceptionMessage(e);
        if (isOrdinaryFailure(e)) {
            messageDlg(isUserCancel(e) ? MsgKind::Information : MsgKind::Error, message);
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
        std::fprintf(stderr, "Pelora: exception while reporting an exception\n");
    }
}

PeloraApplication::PeloraApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool PeloraApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleException(std::current_exception());
        return false;
    }
}
