// Runs GoogleTest inside an off-screen QApplication, so that tests of widgets,
// timers and the wait cursor have an application object.
#include "platform/ErrorHandling.h"
#include "platform/editing/ProfDHTMLEdit.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ::testing::InitGoogleTest(&argc, argv);
    // The editing component's document scheme must exist before the engine starts.
    registerEditingScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PeloraApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
