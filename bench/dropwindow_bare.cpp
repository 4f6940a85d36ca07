// The reference for the drop window's cost: a bare Qt Widgets window.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Window"));
    window.resize(100, 100);
    window.show();
    return QApplication::exec();
}
