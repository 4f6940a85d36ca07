// upload_memory_probe <picture> <width>
// The image check of an upload on one picture, in a process of its own so
// that its memory can be measured: the Image Retouch dialog, when it opens,
// is resized to <width> (0: not resized) and confirmed with OK. Prints
//   baseline <kB> peak <kB> retouched <0|1> width <w> offered <w> boxes <texts joined by |>
// where baseline is the resident size just before the check, peak the
// highest resident size during it, width that of the copy to upload (0 for
// none), offered the width the Resize dialog offered. Questions are
// answered No.
#include "store_publishing/ImageRetouch.h"
#include "store_publishing/ui/ImageResizeDialog.h"
#include "store_publishing/ui/ImageRetouchDialog.h"
#include "store_publishing/ui/UploadFileDialog.h"
#include "tests/support/NamedChild.h"

#include "platform/widgets/MessageService.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <string>

namespace {

class Messages : public MessageService
{
public:
    QMessageBox::StandardButton show(const MessageRequest &request) override
    {
        texts += (texts.empty() ? "" : "|") + request.text;
        return (request.buttons & QMessageBox::Yes) ? QMessageBox::No : QMessageBox::Ok;
    }
    std::string texts;
};

long statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(std::strlen(key))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Resets the peak resident size to the present one.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Drives whatever modal dialog is open: the Resize dialog gets the width,
// the Image Retouch dialog is resized once and confirmed. Each look is a
// timer of its own, so it also runs inside the modal loop of a click.
QString g_offered = QStringLiteral("0");

void drive(const QString &width)
{
    static bool resized = false;
    QTimer::singleShot(10, qApp, [width] {
        QWidget *w = QApplication::activeModalWidget();
        if (auto *resize = qobject_cast<ImageResizeDialog *>(w)) {
            g_offered = namedChild<QComboBox>(resize, "widthBox")->currentText();
            namedChild<QComboBox>(resize, "widthBox")->lineEdit()->selectAll();
            QTest::keyClicks(namedChild<QComboBox>(resize, "widthBox")->lineEdit(), width);
            QTest::mouseClick(namedChild<QPushButton>(resize, "okButton"), Qt::LeftButton);
        } else if (auto *retouch = qobject_cast<ImageRetouchDialog *>(w)) {
            if (width != QStringLiteral("0") && !resized) {
                resized = true;
                drive(width);
                QTest::mouseClick(namedChild<QPushButton>(retouch, "resizeButton"), Qt::LeftButton);
                drive(width);
                return;
            }
            QTest::mouseClick(namedChild<QPushButton>(retouch, "okButton"), Qt::LeftButton);
            return;
        }
        drive(width);
    });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <picture> <width>\n", argv[0]);
        return 2;
    }
    Messages messages;
    setMessageService(&messages);
    registerUploadDialogs();
    drive(QString::fromLocal8Bit(argv[2]));
    const std::string picture = QString::fromLocal8Bit(argv[1]).toStdString();
    resetPeak();
    const long baseline = statusKb("VmRSS:");
    const CheckedUpload checked = checkUploadImage(picture);
    const std::string &path = checked.path;
    const bool retouched = checked.retouched;
    const long peak = statusKb("VmHWM:");
    int copyWidth = 0;
    if (retouched) {
        copyWidth = imagecodecs::readImageHeader(QString::fromStdString(path)).uprightWidth();
        QFile::remove(QString::fromStdString(path));
    }
    std::printf("baseline %ld peak %ld retouched %d width %d offered %s boxes %s\n", baseline, peak, retouched ? 1 : 0,
                copyWidth, qPrintable(g_offered), messages.texts.c_str());
    setMessageService(nullptr);
    return 0;
}
