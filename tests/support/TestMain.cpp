// Runs GoogleTest inside an off-screen QApplication, so that tests of widgets,
// timers and the wait cursor have an application object.
#include "platform/ErrorHandling.h"
#include "platform/editing/ProfDHTMLEdit.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Qt wants a private runtime folder; CI runs without a login session.
        const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/pelora-runtime-" + QByteArray::number(::getuid());
        ::mkdir(dir.constData(), 0700);
        ::chmod(dir.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", dir);
    }
    ::testing::InitGoogleTest(&argc, argv);
    // The editing component's document scheme must exist before the engine starts.
    registerEditingScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PeloraApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
