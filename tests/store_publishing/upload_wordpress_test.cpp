// uploadFile end to end against the real WordPress blog: a publisher row of
// code 13 in a real database, the dialogs driven as the user drives them,
// and the stored attachment fetched back from the blog.
#include "blog_support.h"
#include "upload_pictures.h"
#include "upload_support.h"

#include "store_publishing/blog/BlogUpload.h"
#include "store_publishing/ui/ImageResizeDialog.h"
#include "store_publishing/ui/ImageRetouchDialog.h"
#include "store_publishing/ui/UploadFileDialog.h"

#include "platform/widgets/ErrorHandling.h"
#include "platform/network/Http.h"
#include "platform/image_tools.h"
#include "support/Peers.h"
#include "support/TestMessages.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QUrl>

#include "platform/text/Cp1252.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <functional>

namespace {

// Schedules a handler for the next modal window, which must be an Upload File dialog. The handler
// clicks its "closeButton" and then its "okButton", in that order. Call it before the code that
// opens the dialog. The polling starts at once, but it only fires on a modal window other than the
// one active when it was called. If some other window opens, asDialog records a failure and
// nothing is clicked.
void uploadAndClose()
{
    onNextModal([](QWidget *w) {
        auto *d = asDialog<UploadFileDialog>(w);
        if (!d)
            return;
        QTest::mouseClick(namedChild<QPushButton>(d, "closeButton"), Qt::LeftButton);
        QTest::mouseClick(namedChild<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
}

// Each test gets a WordPress peer, a BlogTestFolder holding one publisher row built from that
// peer, a BlogManager over the folder's store, and a nonce for file names. The messages the
// program shows are collected in m_messages, which the tests clear before each case.
class UploadWordPressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_wp = wordPressPeer();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a live
        // peer.
        ASSERT_TRUE(m_wp.ok) << "the WordPress peer did not start";
        TestPublisher pub = wordPressPublisher(m_wp);
        m_folder.addPublisher(pub);
        // The manager is built only after the publisher row is in the store it reads.
        m_manager = std::make_unique<BlogManager>(&m_folder.store());
        // The steady clock's tick count differs from run to run. Names built from it therefore do
        // not repeat what earlier runs left on the same blog.
        m_nonce = QString::number(std::chrono::steady_clock::now().time_since_epoch().count());
    }

    // The bytes the blog serves at an address.
    QByteArray fetch(const std::string &address)
    {
        http::Request get;
        get.url = address;
        const http::Response served = http::perform(get);
        // A non-200 answer is a non-fatal failure and the body is still returned. The caller's
        // byte comparison then fails as well, instead of the test stopping here.
        EXPECT_EQ(served.statusCode, 200) << address;
        return QByteArray::fromStdString(served.body);
    }

    // Uploads `path` through uploadFile: resized to 640 wide in the Image
    // Retouch dialog, or confirmed there without a resize; then fetches what
    // the blog serves into `served`.
    QString uploadPicture(const QString &path, bool resize, const QString &served)
    {
        // Both branches only schedule handlers. The dialogs open inside uploadFile below, and the
        // handlers run from their event loops, so this scheduling must come first.
        if (resize) {
            // uploadAndClose is passed as `next`. It is therefore scheduled while the Retouch
            // dialog is still open, just before that dialog's OK. It then fires on the Upload File
            // dialog that follows.
            retouchOnce(QStringLiteral("640"), uploadAndClose);
        } else {
            // No resize: on the Retouch dialog, the Upload File handler is scheduled first and
            // then OK is clicked at once, so the picture goes on unchanged.
            onNextModal([](QWidget *w) {
                if (auto *d = asDialog<ImageRetouchDialog>(w)) {
                    uploadAndClose();
                    QTest::mouseClick(namedChild<QPushButton>(d, "okButton"), Qt::LeftButton);
                }
            });
        }
        std::string address;
        // A missing result becomes the empty string, which the next two lines treat as failure.
        address = m_manager->uploadFile(fromQtPath(path)).value_or(std::string());
        // When the upload fails, the last message box the program showed, if any, explains why.
        EXPECT_FALSE(address.empty()) << (m_messages.shown.empty() ? "" : m_messages.shown.back().text);
        if (address.empty())
            return {};
        // The served copy is written to disk so that callers can inspect it with identify,
        // exiftool or psnr.
        writeFileBytes(served, fetch(address));
        return QString::fromStdString(address);
    }

    WordPressPeer m_wp;
    BlogTestFolder m_folder;
    std::unique_ptr<BlogManager> m_manager;
    QString m_nonce;
    TestMessages m_messages;
};

// Pictures that are not resized go as they are: GIF and TIFF of any
// width, narrow PNG, and a wide JPEG confirmed without a resize.
TEST_F(UploadWordPressTest, PictureIsStoredWithTheSameBytes)
{
    struct SameCase
    {
        const char *name;
        QString file;
        QStringList convertArgs;
        // Whether uploadFile opens the Image Retouch dialog for this file. In these cases only the
        // wide JPEG does. The others are driven with only an Upload File handler, so a Retouch
        // dialog appearing would fail asDialog.
        bool retouchShown;
    };
    // 900 pixels wide. The GIF and TIFF of this size are expected to skip the Retouch dialog,
    // while the JPEG of the same size is expected to show it.
    const QStringList wide = {QStringLiteral("-size"), QStringLiteral("900x300"), QStringLiteral("gradient:red-blue")};
    const std::vector<SameCase> cases = {
        {"narrow PNG",
         QStringLiteral("small-%1.png"),
         {QStringLiteral("-size"), QStringLiteral("64x48"), QStringLiteral("gradient:red-blue")},
         false},
        {"wide GIF", QStringLiteral("wide-%1.gif"), wide, false},
        {"wide TIFF", QStringLiteral("wide-%1.tif"), wide, false},
        {"wide JPEG confirmed as it is", QStringLiteral("wide-%1.jpg"), wide, true},
    };
    for (const SameCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each source file is made in the folder's root, its name carrying the nonce.
        const QString path = imagetools::magick(m_folder.path(QString()), c.file.arg(m_nonce), c.convertArgs);
        // Cleared so that texts() below holds only this case's messages.
        m_messages.shown.clear();
        std::string address;
        // The Retouch case checks the stored bytes itself through uploadPicture and then skips the
        // message and prefix checks below.
        if (c.retouchShown) {
            const QString served = m_folder.path(QStringLiteral("same-served"));
            address = uploadPicture(path, false, served).toStdString();
            EXPECT_EQ(readFileBytes(served), readFileBytes(path));
            continue;
        }
        uploadAndClose();
        address = m_manager->uploadFile(fromQtPath(path)).value_or(std::string());
        // Exactly one message is expected, naming the returned address. ASSERT stops the whole
        // test on a mismatch, so later cases do not run.
        ASSERT_EQ(m_messages.texts(), std::vector<std::string>{"File uploaded to \"" + address + "\"."});
        // rfind with position 0 returns 0 only when the address starts with the peer's URL.
        EXPECT_EQ(address.rfind(m_wp.url.toStdString(), 0), 0u) << address;
        EXPECT_EQ(fetch(address), readFileBytes(path));
    }
}

// A 1000x750 JPEG resized to 640 wide with the ratio locked must arrive as 640x480 (750 × 640 /
// 1000 = 480), in a single JPEG frame.
TEST_F(UploadWordPressTest, ResizedPictureIsStoredUnderTheNameAskedFor)
{
    const QString name = QStringLiteral("wide-%1.jpg").arg(m_nonce);
    // The fixed seed makes the plasma image the same on every run.
    const QString jpeg = imagetools::magick(m_folder.path(QString()), name,
                                            {QStringLiteral("-size"), QStringLiteral("1000x750"),
                                             QStringLiteral("plasma:fractal"), QStringLiteral("-seed"),
                                             QStringLiteral("7")});
    retouchOnce(QStringLiteral("640"), uploadAndClose);
    std::string address;
    address = m_manager->uploadFile(fromQtPath(jpeg)).value_or(std::string());
    ASSERT_FALSE(address.empty()) << (m_messages.shown.empty() ? "" : m_messages.shown.back().text);
    // WordPress keeps the name (it may add a number when the name is taken).
    EXPECT_NE(address.find(QStringLiteral("wide-%1").arg(m_nonce).toStdString()), std::string::npos) << address;
    // The extension must stay .jpg even though the bytes were re-encoded.
    EXPECT_EQ(address.substr(address.size() - 4), ".jpg");
    const QString served = m_folder.path(QStringLiteral("served.jpg"));
    writeFileBytes(served, fetch(address));
    const auto frames = imagetools::identify(served);
    // identify lists one entry per frame, so exactly one entry means a single still image.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].format, QStringLiteral("JPEG"));
    EXPECT_EQ(frames[0].width, 640);
    EXPECT_EQ(frames[0].height, 480);
}

// What a picture looks like and says, checked on what the blog serves.
struct PictureCase
{
    const char *name;
    QString file;
    // Writes the source picture at `path`. `dir` is the case's own subfolder, which make may use
    // for helper files.
    std::function<void(const QString &dir, const QString &path)> make;
    // True to resize to 640 wide in the Retouch dialog, false to confirm the dialog without a
    // resize.
    bool resize;
    // Expected width and height of the served picture.
    int width;
    int height;
    QString colorType; // a PNG's stored colour type (exiftool's number); empty for JPEG
    bool adobeProfile; // the served file carries the Adobe RGB profile
    double minPsnr;    // against convert -auto-orient -filter Lanczos -resize 640x
};

// A portrait picture stored sideways or upside down, with the EXIF
// orientation that turns it upright, a camera name and a GPS position.
std::function<void(const QString &, const QString &)> turnedPhoto(int orientation, const char *rotate)
{
    return [orientation, rotate](const QString &dir, const QString &path) {
        // The upright 900x1200 portrait has a gradient, a white rectangle near the top left and a
        // green circle near the bottom right. These marks make a wrong turn lower the PSNR against
        // the auto-oriented reference.
        const QString upright = imagetools::magick(dir, QStringLiteral("upright-%1.png").arg(orientation),
                                                   {QStringLiteral("-size"), QStringLiteral("900x1200"),
                                                    QStringLiteral("gradient:#c04020-#2040c0"), QStringLiteral("-fill"),
                                                    QStringLiteral("white"), QStringLiteral("-draw"),
                                                    QStringLiteral("rectangle 60,60 360,260"), QStringLiteral("-fill"),
                                                    QStringLiteral("#10a010"), QStringLiteral("-draw"),
                                                    QStringLiteral("circle 700,1000 700,900")});
        // Stores the picture turned by `rotate` degrees as a JPEG at quality 95. With rotate
        // "270", the stored file is 1200x900 and needs orientation 6 to stand upright.
        imagetools::tool(QStringLiteral("convert"), {upright, QStringLiteral("-rotate"), QString::fromLatin1(rotate),
                                                     QStringLiteral("-quality"), QStringLiteral("95"), path});
        // -n makes exiftool take the orientation as its numeric EXIF value. The camera name and
        // GPS position are written so that later checks can see which of them survive the upload.
        uploadpictures::exiftool({QStringLiteral("-overwrite_original"), QStringLiteral("-n"),
                                  QStringLiteral("-Orientation=%1").arg(orientation), QStringLiteral("-Make=PeloraCam"),
                                  QStringLiteral("-Model=T1"), QStringLiteral("-GPSLatitude=48.8566"),
                                  QStringLiteral("-GPSLatitudeRef=N"), QStringLiteral("-GPSLongitude=2.3522"),
                                  QStringLiteral("-GPSLongitudeRef=E"), path});
    };
}

TEST_F(UploadWordPressTest, PicturesArriveAsTheyLook)
{
    const QString dir = m_folder.path(QString());
    // Builds a make function that runs convert with `args`, writing to `target + path`. The target
    // is an output format prefix such as PNG8: or PNG32:, or empty for the format the suffix
    // implies. The list is copied because the captured `args` is const.
    const auto convertTo = [](QStringList args, const QString &target) {
        return [args, target](const QString &, const QString &path) {
            imagetools::tool(QStringLiteral("convert"), QStringList(args) << target + path);
        };
    };
    // Worked sizes: an upright 900x1200 at 640 wide gives 640x853 (1200 × 640 / 900 = 853.3).
    // 1000x750 gives 640x480, and 1000x700 gives 640x448.
    const std::vector<PictureCase> cases = {
        {"portrait, orientation 6", QStringLiteral("o6.jpg"), turnedPhoto(6, "270"), true, 640, 853, QString(), false,
         45},
        {"portrait, orientation 8", QStringLiteral("o8.jpg"), turnedPhoto(8, "90"), true, 640, 853, QString(), false,
         45},
        {"portrait, orientation 3", QStringLiteral("o3.jpg"), turnedPhoto(3, "180"), true, 640, 853, QString(), false,
         45},
        {"Adobe RGB photo", QStringLiteral("adobe.jpg"),
         [](const QString &d, const QString &path) {
             const QString icc = QDir(d).filePath(QStringLiteral("adobe.icc"));
             writeFileBytes(icc, uploadpictures::adobeRgbProfile());
             imagetools::tool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("1000x750"),
                                                          QStringLiteral("gradient:#e03030-#30e030"),
                                                          QStringLiteral("-quality"), QStringLiteral("95"), path});
             uploadpictures::exiftool(
                 {QStringLiteral("-overwrite_original"), QStringLiteral("-ICC_Profile<=") + icc, path});
         },
         true, 640, 480, QString(), true, 45},
        {"palette PNG", QStringLiteral("palette.png"),
         convertTo({QStringLiteral("-seed"), QStringLiteral("5"), QStringLiteral("-size"), QStringLiteral("1000x700"),
                    QStringLiteral("plasma:fractal"), QStringLiteral("-blur"), QStringLiteral("0x2"),
                    QStringLiteral("+dither"), QStringLiteral("-colors"), QStringLiteral("32")},
                   QStringLiteral("PNG8:")),
         true, 640, 448, QStringLiteral("2"), false, 40},
        {"PNG with alpha", QStringLiteral("alpha.png"),
         convertTo({QStringLiteral("-size"), QStringLiteral("1000x700"), QStringLiteral("xc:rgba(0,255,0,0)"),
                    QStringLiteral("-fill"), QStringLiteral("red"), QStringLiteral("-draw"),
                    QStringLiteral("circle 500,350 500,100")},
                   QStringLiteral("PNG32:")),
         true, 640, 448, QStringLiteral("6"), false, 40},
        {"16-grey PNG", QStringLiteral("grey.png"),
         convertTo({QStringLiteral("-size"), QStringLiteral("1000x700"), QStringLiteral("gradient:black-white"),
                    QStringLiteral("-depth"), QStringLiteral("4"), QStringLiteral("-type"), QStringLiteral("Grayscale")},
                   QString()),
         true, 640, 448, QStringLiteral("0"), false, 40},
    };
    for (const PictureCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own subfolder. For example, "portrait, orientation 6" becomes the
        // nonce followed by "portrait_orientation_6".
        const QString sub = QDir(dir).filePath(
            m_nonce + QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char(',')));
        QDir().mkpath(sub);
        const QString source = QDir(sub).filePath(c.file);
        c.make(sub, source);
        m_messages.shown.clear();
        const QString served = QDir(sub).filePath(QStringLiteral("served.") + QFileInfo(c.file).suffix());
        // uploadPicture has already recorded the failure, so there is nothing served to check.
        if (uploadPicture(source, c.resize, served).isEmpty())
            continue;
        const auto frames = imagetools::identify(served);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].width, c.width);
        EXPECT_EQ(frames[0].height, c.height);
        // Palette and 16-grey pictures come back as true colour and 256
        // greys: RGB 2, RGBA 6, grey 0 (palette would be 3).
        if (!c.colorType.isEmpty()) {
            EXPECT_EQ(uploadpictures::exifTag(served, QStringLiteral("ColorType")), c.colorType);
        }
        if (c.colorType == QStringLiteral("0")) {
            // The 16-grey source is 4 bits deep; the served grey PNG must be 8 bits deep.
            EXPECT_EQ(uploadpictures::exifTag(served, QStringLiteral("BitDepth")), QStringLiteral("8"));
        }
        const QString reference = QDir(sub).filePath(QStringLiteral("reference.png"));
        // The reference is made from the source by convert: upright, Lanczos, 640 wide. The
        // threshold in minPsnr is measured against it.
        imagetools::tool(QStringLiteral("convert"),
                         {source, QStringLiteral("-auto-orient"), QStringLiteral("-filter"), QStringLiteral("Lanczos"),
                          QStringLiteral("-resize"), QStringLiteral("640x"), reference});
        const double db = uploadpictures::psnr(served, reference);
        EXPECT_GE(db, c.minPsnr);
        // The measured value is printed so that margins above the threshold can be seen in the
        // test log.
        std::cout << "[ PSNR     ] " << c.name << ": " << db << " dB\n";
        if (c.file.endsWith(QLatin1String(".jpg"))) {
            // Upright, with the camera's data but not the place.
            const QString orientation = uploadpictures::exifTag(served, QStringLiteral("Orientation"));
            EXPECT_TRUE(orientation.isEmpty() || orientation == QStringLiteral("1")) << orientation.toStdString();
            // "1 1" means the served JPEG keeps full-resolution colour, with no chroma
            // subsampling.
            EXPECT_EQ(uploadpictures::exifTag(served, QStringLiteral("YCbCrSubSampling")), QStringLiteral("1 1"));
            // Among the .jpg cases, only the three portraits start with 'p'. The Adobe RGB photo
            // carries no camera data to check.
            if (c.name[0] == 'p') {
                EXPECT_EQ(uploadpictures::exifTag(served, QStringLiteral("Make")), QStringLiteral("PeloraCam"));
                EXPECT_EQ(uploadpictures::exifTag(served, QStringLiteral("GPSLatitude")), QString());
                EXPECT_EQ(uploadpictures::exifTag(served, QStringLiteral("GPSLongitude")), QString());
            }
            // Only the Adobe case may carry a profile, and only that exact description. Every
            // other JPEG must carry none.
            EXPECT_EQ(uploadpictures::exifTag(served, QStringLiteral("ProfileDescription")),
                      c.adobeProfile ? QStringLiteral("Adobe RGB (1998)") : QString());
        }
        if (c.colorType == QStringLiteral("6")) {
            // No green of the transparent pixels at the circle's edge.
            const QByteArray green = imagetools::tool(QStringLiteral("convert"),
                                                      {served, QStringLiteral("-background"), QStringLiteral("black"),
                                                       QStringLiteral("-alpha"), QStringLiteral("remove"),
                                                       QStringLiteral("-channel"), QStringLiteral("G"),
                                                       QStringLiteral("-separate"), QStringLiteral("-format"),
                                                       QStringLiteral("%[fx:int(255*maxima)]"),
                                                       QStringLiteral("info:")});
            EXPECT_LE(green.trimmed().toInt(), 2) << green.toStdString();
        }
    }
}

TEST_F(UploadWordPressTest, UnicodeFileNameArrives)
{
    // The name holds CJK characters, a Polish ł and a space. At 64x48 the picture is narrow, so
    // only the Upload File dialog opens.
    const QString png = imagetools::magick(m_folder.path(QString()), QStringLiteral("東京 ł %1.png").arg(m_nonce),
                                           {QStringLiteral("-size"), QStringLiteral("64x48"),
                                            QStringLiteral("gradient:red-blue")});
    uploadAndClose();
    std::string address;
    address = m_manager->uploadFile(fromQtPath(png)).value_or(std::string());
    ASSERT_FALSE(address.empty()) << (m_messages.shown.empty() ? "" : m_messages.shown.back().text);
    // The blog names its copy after the real characters, not after
    // references or question marks; the program carries them as references.
    const QString served = QUrl::fromPercentEncoding(cp1252::toUnicode(address).toUtf8());
    EXPECT_TRUE(served.contains(QStringLiteral("東京"))) << served.toStdString();
    EXPECT_FALSE(served.contains(QLatin1Char('?')) || served.contains(QStringLiteral("&#"))) << served.toStdString();
    // The peer's web server serves only ASCII paths, so the stored copy is
    // read from the blog's content folder.
    const QString path = QUrl(served).path();
    const int at = path.indexOf(QStringLiteral("/wp-content/"));
    ASSERT_GE(at, 0) << served.toStdString();
    // The content folder's location comes from WP_PEER_DIR when it is set. The part of the URL
    // path from "/wp-content/" on is appended to it.
    const QString peerDir = qEnvironmentVariable("WP_PEER_DIR", QStringLiteral("/tmp/wp-peer"));
    EXPECT_EQ(readFileBytes(peerDir + path.mid(at)), readFileBytes(png)) << (peerDir + path.mid(at)).toStdString();
}

} // namespace

namespace {

// Failures of the upload are the server's or the network's, not the
// program's: an error box, never the crash report.
TEST_F(UploadWordPressTest, UnreachableOrMissingEndpointGivesAnErrorBox)
{
    struct FailureCase
    {
        const char *name;
        // Port and endpoint override the defaults of a TestPublisher for this case.
        int port;
        std::string endPoint;
    };
    // A port nobody listens on: taken from the system, then let go.
    QTcpServer probe;
    // The port the system hands out is released at once, so nothing is expected to answer on it.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const int deadPort = probe.serverPort();
    probe.close();
    // A URL without an explicit port counts as port 80.
    const int wpPort = QUrl(m_wp.url).port(80);
    const std::vector<FailureCase> cases = {
        {"dead port", deadPort, "/xmlrpc.php"},
        {"404 endpoint", wpPort, "/no-such-endpoint-" + m_nonce.toStdString() + ".php"},
    };
    std::vector<std::string> crashes;
    // Every crash report is recorded instead of shown. The final check expects none.
    setCrashReporter([&crashes](const std::string &message, const std::string &) { crashes.push_back(message); });
    // Exceptions go to blogExceptionHandler while this test runs. Both hooks are reset to empty at
    // the end.
    setExceptionHook(blogExceptionHandler);
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own folder and manager holding only the failing publisher. The
        // fixture's manager and WordPress row are not used here.
        BlogTestFolder folder;
        TestPublisher pub;
        pub.port = c.port;
        pub.endPoint = c.endPoint;
        folder.addPublisher(pub);
        BlogManager manager(&folder.store());
        const QString png = imagetools::magick(folder.path(QString()), QStringLiteral("f.png"),
                                               {QStringLiteral("-size"), QStringLiteral("8x8"),
                                                QStringLiteral("xc:red")});
        m_messages.shown.clear();
        onNextModal([](QWidget *w) {
            auto *d = asDialog<UploadFileDialog>(w);
            if (!d)
                return;
            // The upload action is triggered through guarded, and then the dialog is closed with
            // OK.
            guarded([d] { namedChild<QAction>(d, "uploadFileAction")->trigger(); });
            QTest::mouseClick(namedChild<QPushButton>(d, "okButton"), Qt::LeftButton);
        });
        std::string address;
        address = manager.uploadFile(fromQtPath(png)).value_or(std::string());
        // A failed upload returns no address.
        EXPECT_EQ(address, "");
        // If no error box appeared, the failure text shows the last crash report, if one was made.
        ASSERT_EQ(m_messages.shown.size(), 1u) << (crashes.empty() ? std::string("no crash report") : crashes.back());
        EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Error);
        // The text must start with this sentence and a blank line. The cause follows them and is
        // printed below for the log.
        EXPECT_EQ(m_messages.shown[0].text.rfind("The file could not be uploaded.\r\n\r\n", 0), 0u);
        std::cout << "[ MESSAGE  ] " << c.name << ": " << m_messages.shown[0].text << "\n";
    }
    // Reset before the final check, so that the hooks do not outlive the test even when that check
    // fails.
    setExceptionHook({});
    setCrashReporter({});
    EXPECT_TRUE(crashes.empty()) << (crashes.empty() ? std::string() : crashes.front());
}

} // namespace
