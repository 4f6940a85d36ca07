/*
 * Reports whether the HTML editing engine can start by checking that its helper process is an
 * executable file and that its resource pack exists. Each location comes from its environment
 * variable when set, else from Qt's own installation paths.
 */
#include "platform/system/EngineCheck.h"

#include <QFileInfo>
#include <QLibraryInfo>

bool editingEngineAvailable(QString *problem)
{
    QString helper = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (helper.isEmpty())
        helper = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
    QString resources = qEnvironmentVariable("QTWEBENGINE_RESOURCES_PATH");
    if (resources.isEmpty())
        resources = QLibraryInfo::path(QLibraryInfo::DataPath) + QStringLiteral("/resources");
    const QString pak = resources + QStringLiteral("/qtwebengine_resources.pak");
    const QFileInfo h(helper);
    // The helper is checked first, so when both are missing `problem` names the helper.
    if (!h.isFile() || !h.isExecutable()) {
        if (problem)
            *problem = helper;
        return false;
    }
    if (!QFileInfo::exists(pak)) {
        if (problem)
            *problem = pak;
        return false;
    }
    return true;
}
