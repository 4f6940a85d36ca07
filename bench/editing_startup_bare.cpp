// Start-up to an editable document with nothing but a QWebEngineView: the
// yardstick for the editing component's start-up.
#include "bench/editing_startup_doc.h"

#include <QApplication>
#include <QWebEnginePage>
#include <QWebEngineView>

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(783, 533);
    view.show();
    QObject::connect(view.page(), &QWebEnginePage::loadFinished, [&view](bool ok) {
        if (!ok)
            QCoreApplication::exit(1);
        view.page()->runJavaScript(QStringLiteral("document.designMode = 'on'"),
                                   [](const QVariant &) { reportEditableAndExit(); });
    });
    // --blank: an empty post, the yardstick for the editor's blank start.
    const bool blank = argc > 1 && QByteArray(argv[1]) == "--blank";
    const QByteArray document = blank ? QByteArray("<html><head><title></title></head><body></body></html>")
                                      : editingStartupDocument();
    view.setHtml(QString::fromUtf8(document), QUrl(QStringLiteral("http://localhost/")));
    return app.exec();
}
