// Start-up to an editable document through the editing component: create it
// and hand it the document. With --clear-first it first empties the document
// and waits for that, as the editor window's creation does before a post
// arrives.
#include "bench/editing_startup_doc.h"
#include "platform/text/Cp1252.h"
#include "platform/editing/HtmlEditor.h"

#include <QApplication>

int main(int argc, char **argv)
{
    registerEditingScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    HtmlEditor edit;
    edit.timeout = 60;
    edit.resize(783, 533);
    edit.show();
    if (argc > 1 && QByteArray(argv[1]) == "--clear-first" && !edit.setDocumentHtml(""))
        return 1;
    const std::string html = cp1252::fromUtf8Html(editingStartupDocument().toStdString());
    if (!edit.setDocumentHtml(html))
        return 1;
    reportEditableAndExit();
}
