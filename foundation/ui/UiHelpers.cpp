/*
 * Keeps a process-wide count of nested wait sections on top of Qt's override-cursor stack, and
 * adds a delay, action hints and desktop opening. beginWait deepens an hourglass already shown or
 * puts one up. endWait unwinds everything only when the count reaches zero. resetWait pops every
 * override cursor and zeroes the count.
 */
#include "foundation/ui/UiHelpers.h"

#include "foundation/AppPaths.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringUtils.h"

#include <QAction>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <QUrl>

namespace {
int g_waitNesting = 0;

bool hourglassShown()
{
    const QCursor *c = QGuiApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}
} // namespace

void beginWait()
{
    // An hourglass already on top, even one set by other code, is only counted.
    if (hourglassShown()) {
        ++g_waitNesting;
        return;
    }
    // Another override cursor is swapped for the hourglass rather than stacked above it.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    g_waitNesting = 1;
}

void endWait()
{
    // Two beginWait calls give 2; the second endWait reaches 0 and resets. An unmatched endWait
    // also resets.
    if (--g_waitNesting <= 0)
        resetWait();
}

void resetWait()
{
    // Pops the whole stack, including cursors pushed by other code.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    g_waitNesting = 0;
}

int waitNesting()
{
    return g_waitNesting;
}

void delay(uint32_t ms)
{
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

void fillActionHints(const QList<QAction *> &actions)
{
    for (QAction *a : actions) {
        if (!a || !a->statusTip().isEmpty() || a->text().isEmpty())
            continue;
        QString t = a->text();
        // Every "&" is dropped, so "&Save" gives "Save".
        t.remove(QLatin1Char('&'));
        a->setToolTip(t);
        a->setStatusTip(t);
    }
}

bool shellOpen(const std::string &fileName)
{
    const QString f = cp1252::toUnicode(fileName);
    // An existing path becomes a file URL; anything else is parsed as a typed address.
    const QUrl url = QFileInfo::exists(f) ? QUrl::fromLocalFile(f) : QUrl::fromUserInput(f);
    return url.isValid() && QDesktopServices::openUrl(url);
}
