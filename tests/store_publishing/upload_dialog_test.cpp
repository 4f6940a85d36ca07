// The Upload File dialog and the blog manager's uploadFile and uploadFiles,
// against the scripted XML-RPC peer (answers and faults on demand, the
// request bytes captured), with publishers in a real database.
#include "blog_support.h"
#include "upload_support.h"

#include "store_publishing/blog/BlogUpload.h"
#include "store_publishing/ImageRetouch.h"
#include "store_publishing/ui/ImageResizeDialog.h"
#include "store_publishing/ui/ImageRetouchDialog.h"
#include "store_publishing/ui/UploadFileDialog.h"

#include "foundation/ui/UiHelpers.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/image_tools.h"
#include "support/TestMessages.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Wraps s in an XML-RPC string value; s goes in as is, so it must hold no '<' or '&'.
std::string str(const std::string &s)
{
    return "<value><string>" + s + "</string></value>";
}
// Builds a two-member XML-RPC struct whose "url" member carries the address; the tests expect the
// dialog to show that member, while "file" stays a fixed "x".
std::string urlStruct(const std::string &url)
{
    return "<value><struct><member><name>file</name>" + str("x") + "</member><member><name>url</name>" + str(url)
           + "</member></struct></value>";
}

// The "name" member and the decoded "bits" of a newMediaObject request.
std::string sentName(const std::string &body)
{
    // Captures the text of the first string value after a "name" member; [^<]* stops at the first
    // '<', so for "<name>name</name> <value><string>a.png</string>" the capture is "a.png".
    const QRegularExpressionMatch m = QRegularExpression(
                                          QStringLiteral("<name>name</name>\\s*<value><string>([^<]*)</string>"))
                                          .match(QString::fromStdString(body));
    // "(none)" rather than an empty string, so a request without a name member cannot pass a check
    // that expects an empty name.
    return m.hasMatch() ? m.captured(1).toStdString() : std::string("(none)");
}

QByteArray sentBytes(const std::string &body)
{
    // Only the first <base64> element is read; "<base64>" is 8 characters long, so with from = 10
    // and to = 30 the payload is the 12 characters from 18 to 29.
    const size_t from = body.find("<base64>");
    const size_t to = body.find("</base64>");
    // A body without both tags yields an empty array, which never equals the bytes of a non-empty
    // file.
    if (from == std::string::npos || to == std::string::npos)
        return {};
    // The encoder breaks lines; the decoder passes over the breaks.
    return QByteArray::fromBase64(QByteArray::fromStdString(body.substr(from + 8, to - from - 8)));
}

// Each test gets a fresh folder with its own publisher database, the process-wide scripted peer, a
// manager bound to the folder's store, and the captured message boxes.
class UploadDialogTest : public ::testing::Test
{
protected:
    // The peer is a singleton shared by all tests, so its scripted answers and captured requests
    // from an earlier test are dropped here.
    void SetUp() override
    {
        m_peer.reset();
        // The folder is built before SetUp runs, so its store exists when the manager is given a
        // pointer to it.
        m_manager = std::make_unique<BlogManager>(&m_folder.store());
    }

    // Points the new publisher at the peer's port and returns the id the folder gives it; the
    // other fields keep the TestPublisher defaults.
    int32_t addPublisher(ApiCode api, const std::string &name = "Blog")
    {
        TestPublisher pub;
        pub.displayName = name;
        pub.port = m_peer.port();
        pub.api = api;
        return m_folder.addPublisher(pub);
    }

    // Writes a 10 x 10 red PNG under the given name in the folder's root and returns its path.
    QString smallPng(const QString &name)
    {
        return imagetools::magick(m_folder.path(QString()), name,
                                  {QStringLiteral("-size"), QStringLiteral("10x10"), QStringLiteral("xc:red")});
    }

    BlogTestFolder m_folder;
    // Members are destroyed in reverse order, so the manager goes before the folder whose store it
    // points at.
    BlogPeer &m_peer = BlogPeer::instance();
    std::unique_ptr<BlogManager> m_manager;
    // Records every message box the code shows and answers them from its answers list.
    TestMessages m_messages;
};

// The manager starts on the second publisher, yet the dialog is expected to switch to the first
// one and to judge upload support by that publisher's API code alone.
TEST_F(UploadDialogTest, OpeningSelectsTheFirstPublisherAndChecksItsApi)
{
    struct ApiCase
    {
        ApiCode api;
        bool canUpload;
    };
    // Which API codes the test expects to allow an upload; every code outside this table is left
    // unchecked.
    const std::vector<ApiCase> cases = {{0, false},  {1, false},  {2, true},  {3, true},  {4, false},
                                        {5, false},  {10, false}, {11, true}, {12, true}, {13, true},
                                        {14, false}, {15, true},  {16, true}, {17, true}};
    for (const ApiCase &c : cases) {
        SCOPED_TRACE("API " + std::to_string(c.api));
        // A fresh folder and manager per case keep the box at exactly two publishers.
        BlogTestFolder folder;
        TestPublisher first;
        first.api = c.api;
        first.displayName = "First";
        const int32_t firstId = folder.addPublisher(first);
        TestPublisher second;
        second.displayName = "Second";
        const int32_t secondId = folder.addPublisher(second);
        BlogManager manager(&folder.store());
        ASSERT_TRUE(manager.selectPublisher(secondId));
        // m_messages belongs to the fixture, so the texts of earlier cases are cleared before each
        // dialog opens.
        m_messages.shown.clear();

        UploadFileDialog dialog(&manager);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Upload File"));
        // Names are used as they stand: okButton carries the Close text, while closeButton is the
        // button expected to be enabled together with the upload action.
        EXPECT_EQ(namedChild<QPushButton>(dialog, "okButton")->text(), QStringLiteral("&Close"));
        EXPECT_EQ(namedChild<QComboBox>(dialog, "publishersBox")->count(), 2);
        EXPECT_EQ(namedChild<QComboBox>(dialog, "publishersBox")->currentText(), QStringLiteral("First"));
        EXPECT_EQ(manager.publisher().uniqueId, firstId);
        EXPECT_EQ(namedChild<QAction>(dialog, "uploadFileAction")->isEnabled(), c.canUpload);
        EXPECT_EQ(namedChild<QPushButton>(dialog, "closeButton")->isEnabled(), c.canUpload);
        // The warning is expected once, and only when the first publisher cannot upload.
        EXPECT_EQ(m_messages.texts(), c.canUpload ? std::vector<std::string>{}
                                                  : std::vector<std::string>{
                                                      "MetaWebLog API or higher currently required to upload files."});
        // Picking the MetaWeblog publisher enables the upload again.
        namedChild<QComboBox>(dialog, "publishersBox")->setCurrentIndex(1);
        EXPECT_EQ(manager.publisher().uniqueId, secondId);
        EXPECT_TRUE(namedChild<QAction>(dialog, "uploadFileAction")->isEnabled());
    }
}

// One scripted upload: the publisher API, the peer's answer, the expected URL box text, and the
// expected message box texts in order.
struct UploadCase
{
    const char *name;
    ApiCode api;
    std::string answer; // the value XML, or a fault when it starts with "fault:"
    std::string url;    // in the URL box
    std::vector<std::string> boxes;
};

TEST_F(UploadDialogTest, UploadShowsTheAddressTheServerGave)
{
    const QString png = smallPng(QStringLiteral("shot.png"));
    // A relative answer from a Drupal publisher is expected to be prefixed with the publisher
    // host, and an empty answer to leave the URL box empty with a failure box.
    const std::vector<UploadCase> cases = {
        {"struct answer",
         SupportedApi::MetaWebLog,
         urlStruct("http://blog.test/up/shot.png"),
         "http://blog.test/up/shot.png",
         {"File uploaded to \"http://blog.test/up/shot.png\"."}},
        {"string answer",
         SupportedApi::WordPress,
         str("http://blog.test/s.png"),
         "http://blog.test/s.png",
         {"File uploaded to \"http://blog.test/s.png\"."}},
        {"Drupal answers a path below its host",
         SupportedApi::Drupal,
         str("files/shot.png"),
         "127.0.0.1/files/shot.png",
         {"File uploaded to \"127.0.0.1/files/shot.png\"."}},
        {"no address", SupportedApi::MetaWebLog, str(""), "", {"File Not uploaded."}},
    };
    for (const UploadCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Publishers pile up in the fixture's folder across cases, so the last entry in the box is
        // the one just added.
        m_peer.reset();
        m_messages.shown.clear();
        addPublisher(c.api, c.name);
        UploadFileDialog dialog(m_manager.get());
        namedChild<QComboBox>(dialog, "publishersBox")
            ->setCurrentIndex(namedChild<QComboBox>(dialog, "publishersBox")->count() - 1);
        namedChild<QLineEdit>(dialog, "localFileEdit")->setText(png);
        // Set after the local name, so this explicit remote name wins over one derived from the
        // path.
        namedChild<QLineEdit>(dialog, "remoteFileEdit")->setText(QStringLiteral("renamed.png"));
        // A non-empty starting value shows that the box is overwritten, including being cleared
        // when there is no address.
        namedChild<QLineEdit>(dialog, "urlEdit")->setText(QStringLiteral("old"));
        m_peer.answer("metaWeblog.newMediaObject", rpcResponse(c.answer));
        QTest::mouseClick(namedChild<QPushButton>(dialog, "closeButton"), Qt::LeftButton);
        EXPECT_EQ(namedChild<QLineEdit>(dialog, "urlEdit")->text().toStdString(), c.url);
        EXPECT_EQ(m_messages.texts(), c.boxes);
        // Exactly one request per click; body(1) is the first captured request.
        ASSERT_EQ(m_peer.requestCount(), 1);
        const std::string body = m_peer.body(1).toStdString();
        EXPECT_EQ(sentName(body), "renamed.png");
        // The decoded payload must equal the file on disk, so a small PNG is sent without any
        // change.
        EXPECT_EQ(sentBytes(body), readFileBytes(png));
        // After the reply the dialog and its OK action are enabled again, and no wait loop is
        // still running.
        EXPECT_TRUE(dialog.isEnabled());
        EXPECT_TRUE(dialog.okAction()->isEnabled());
        EXPECT_EQ(waitNesting(), 0);
    }
}

TEST_F(UploadDialogTest, AFaultGoesToTheHandlerAfterTheDialogIsEnabledAgain)
{
    addPublisher(SupportedApi::MetaWebLog);
    UploadFileDialog dialog(m_manager.get());
    namedChild<QLineEdit>(dialog, "localFileEdit")->setText(smallPng(QStringLiteral("f.png")));
    m_peer.answer("metaWeblog.newMediaObject", rpcFault(500, "Could not write file"));
    std::string caught;
    bool enabledWhenCaught = false;
    // Records the fault text and whether, at the moment the handler runs, the dialog and both
    // actions are enabled again and the wait loop has ended.
    setExceptionHook([&](std::exception_ptr e) {
        caught = exceptionMessage(e);
        enabledWhenCaught = dialog.isEnabled() && dialog.okAction()->isEnabled() && dialog.cancelAction()->isEnabled()
                            && waitNesting() == 0;
        return true;
    });
    namedChild<QAction>(dialog, "uploadFileAction")->trigger();
    // The hook captures locals of this test, so it is removed before they go out of scope.
    setExceptionHook(nullptr);
    EXPECT_EQ(caught, "Could not write file");
    EXPECT_TRUE(enabledWhenCaught);
    // A fault leaves the URL box empty.
    EXPECT_TRUE(namedChild<QLineEdit>(dialog, "urlEdit")->text().isEmpty());
}

TEST_F(UploadDialogTest, RefusalsBeforeAnythingIsSent)
{
    // No publisher loaded: the upload is refused whatever the boxes say.
    {
        UploadFileDialog dialog(m_manager.get());
        // With no publishers in the database, the box is empty and the upload is refused with a
        // message.
        EXPECT_EQ(namedChild<QComboBox>(dialog, "publishersBox")->count(), 0);
        namedChild<QAction>(dialog, "uploadFileAction")->trigger();
        EXPECT_EQ(m_messages.texts(), std::vector<std::string>{"File Upload Not Supported."});
    }
    m_messages.shown.clear();
    addPublisher(SupportedApi::MetaWebLog);
    UploadFileDialog dialog(m_manager.get());
    const QString missing = m_folder.path(QStringLiteral("gone.png"));
    // keyClicks types one character at a time, so the remote name follows every keystroke and ends
    // as the bare file name.
    QTest::keyClicks(namedChild<QLineEdit>(dialog, "localFileEdit"), missing);
    EXPECT_EQ(namedChild<QLineEdit>(dialog, "remoteFileEdit")->text(), QStringLiteral("gone.png"));
    namedChild<QAction>(dialog, "uploadFileAction")->trigger();
    // The message holds the path in native form after two CRLF pairs.
    EXPECT_EQ(m_messages.texts(),
              std::vector<std::string>{"Unable to locate local file.\r\n\r\n" + fromQtPath(missing)});
    // Neither refusal reaches the peer.
    EXPECT_EQ(m_peer.requestCount(), 0);
}

TEST_F(UploadDialogTest, WithoutPublishersTheManagersCurrentOneIsUsed)
{
    Publisher current = m_manager->publisher();
    current.host = "127.0.0.1";
    current.port = m_peer.port();
    current.endPoint = "/RPC2";
    current.userName = "joe";
    current.password = "pw";
    current.blogId = "7";
    current.supportedApi = SupportedApi::MovableType;
    m_manager->setPublisher(current);
    UploadFileDialog dialog(m_manager.get());
    // Index -1 means no selection was made, so the manager's hand-set publisher, MovableType
    // included, stays in force.
    EXPECT_EQ(namedChild<QComboBox>(dialog, "publishersBox")->currentIndex(), -1);
    EXPECT_EQ(m_manager->publisher().supportedApi, SupportedApi::MovableType); // no selection ran
    namedChild<QLineEdit>(dialog, "localFileEdit")->setText(smallPng(QStringLiteral("m.png")));
    m_peer.answer("metaWeblog.newMediaObject", rpcResponse(urlStruct("http://b/m.png")));
    namedChild<QAction>(dialog, "uploadFileAction")->trigger();
    EXPECT_EQ(namedChild<QLineEdit>(dialog, "urlEdit")->text(), QStringLiteral("http://b/m.png"));
}

TEST_F(UploadDialogTest, BoxesAndButtons)
{
    addPublisher(SupportedApi::MetaWebLog);
    UploadFileDialog dialog(m_manager.get());
    dialog.show();

    // The remote name follows every change of the local one.
    struct NameCase
    {
        const char *typed;
        const char *remote;
    };
    // Unix, Windows, drive-relative and bare names: the remote name is what follows the last '/',
    // '\\' or drive colon, spaces kept.
    for (const NameCase &c : {NameCase{"/home/joe/pics/a b.png", "a b.png"}, NameCase{"C:\\pics\\win.gif", "win.gif"},
                              NameCase{"D:drive.jpg", "drive.jpg"}, NameCase{"plain.pdf", "plain.pdf"}}) {
        // keyClicks appends, so the box is emptied before each case.
        namedChild<QLineEdit>(dialog, "localFileEdit")->clear();
        QTest::keyClicks(namedChild<QLineEdit>(dialog, "localFileEdit"), QString::fromLatin1(c.typed));
        EXPECT_EQ(namedChild<QLineEdit>(dialog, "remoteFileEdit")->text().toStdString(), c.remote);
    }

    // Copy works on an empty URL box too.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // With an empty URL box the copy still replaces "before" with empty text and still shows its
    // message.
    QTest::mouseClick(namedChild<QToolButton>(dialog, "urlButton"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    EXPECT_EQ(m_messages.texts(), std::vector<std::string>{"\r\nHas been Copied to the clipboard."});

    // The ellipsis button picks a file.
    const QString chosen = smallPng(QStringLiteral("chosen.png"));
    // The handler ignores any modal widget that is not a file dialog; a chosen file is selected
    // and accepted.
    onNextModal([chosen](QWidget *w) {
        auto *files = asDialog<QFileDialog>(w);
        if (!files)
            return;
        files->selectFile(chosen);
        static_cast<QDialog *>(files)->accept();
    });
    QTest::mouseClick(namedChild<QToolButton>(dialog, "localFileButton"), Qt::LeftButton);
    // The chosen path fills the local box, and the remote box follows it.
    EXPECT_EQ(namedChild<QLineEdit>(dialog, "localFileEdit")->text(), chosen);
    EXPECT_EQ(namedChild<QLineEdit>(dialog, "remoteFileEdit")->text(), QStringLiteral("chosen.png"));
}

TEST_F(UploadDialogTest, ConfigurePublishersRefillsAndSelectsOnce)
{
    const int32_t blogger = addPublisher(SupportedApi::Blogger, "Old");
    UploadFileDialog dialog(m_manager.get());
    // Opening the dialog on the Blogger publisher shows one upload warning.
    EXPECT_EQ(m_messages.shown.size(), 1u);
    BlogDialogs dialogs;
    dialogs.showPublishers = [&](PublisherStore *) {
        addPublisher(SupportedApi::MetaWebLog, "New");
        return true;
    };
    setBlogDialogs(dialogs);
    m_messages.shown.clear();
    namedChild<QAction>(dialog, "configurePublishersAction")->trigger();
    // The default dialogs are restored so that later tests do not run this stub.
    setBlogDialogs({});
    EXPECT_EQ(namedChild<QComboBox>(dialog, "publishersBox")->count(), 2);
    // After the refill the selection stays on the old publisher, and the single warning shows that
    // selection ran only once.
    EXPECT_EQ(m_manager->publisher().uniqueId, blogger); // still the selected one
    // The selection ran once: one box, not two.
    EXPECT_EQ(m_messages.texts(),
              std::vector<std::string>{"MetaWebLog API or higher currently required to upload files."});
}

// Clicks Upload File, then Close (or Cancel when `close` is false).
void playUpload(bool upload, bool close, QString *local = nullptr, QString *remote = nullptr)
{
    // Captures by value because the handler runs later inside the modal loop; the string pointers
    // must stay valid until then.
    onNextModal([=](QWidget *w) {
        auto *d = asDialog<UploadFileDialog>(w);
        if (!d)
            return;
        if (local)
            *local = namedChild<QLineEdit>(d, "localFileEdit")->text();
        if (remote)
            *remote = namedChild<QLineEdit>(d, "remoteFileEdit")->text();
        // The upload click, if any, comes before the dialog is closed with okButton or rejected as
        // if its window were closed.
        if (upload)
            QTest::mouseClick(namedChild<QPushButton>(d, "closeButton"), Qt::LeftButton);
        if (close)
            QTest::mouseClick(namedChild<QPushButton>(d, "okButton"), Qt::LeftButton);
        else
            d->reject();
    });
}

TEST_F(UploadDialogTest, UploadFileReturnsTheAddressOnClose)
{
    addPublisher(SupportedApi::MetaWebLog);
    const QString png = smallPng(QStringLiteral("small.png"));
    struct FlowCase
    {
        const char *name;
        bool upload;
        bool close;
        std::string address;
    };
    for (const FlowCase &c : {FlowCase{"upload and close", true, true, "http://b/small.png"},
                              FlowCase{"upload, then the window's close", true, false, ""},
                              FlowCase{"close without upload", false, true, ""}}) {
        SCOPED_TRACE(c.name);
        m_peer.reset();
        m_peer.answer("metaWeblog.newMediaObject", rpcResponse(urlStruct("http://b/small.png")));
        QString local;
        playUpload(c.upload, c.close, &local);
        // The "stale" start shows that the result of uploadFile replaces it; a missing result
        // becomes an empty string.
        std::string address = "stale";
        // uploadFile opens the dialog modally with the path in the local box; an address is
        // expected only after an upload followed by Close.
        address = m_manager->uploadFile(fromQtPath(png)).value_or(std::string());
        EXPECT_EQ(address, c.address);
        EXPECT_EQ(local, png);
    }
}

TEST_F(UploadDialogTest, RetouchedPictureIsSentUnderItsOwnNameAndItsCopyDeleted)
{
    addPublisher(SupportedApi::MetaWebLog);
    // 900 x 300 is wide enough for the retouch step to be offered; at width 300 the 3:1 ratio
    // gives the 300 x 100 copy checked below.
    const QString wide = imagetools::magick(m_folder.path(QString()), QStringLiteral("wide.png"),
                                            {QStringLiteral("-size"), QStringLiteral("900x300"),
                                             QStringLiteral("xc:blue")});
    for (const bool close : {true, false}) {
        SCOPED_TRACE(close ? "closed" : "cancelled");
        m_peer.reset();
        m_peer.answer("metaWeblog.newMediaObject", rpcResponse(urlStruct("http://b/wide.png")));
        // Shared so that the string outlives the copies of the handler lambdas that write the
        // copy's path into it.
        auto sentCopy = std::make_shared<QString>();
        retouchOnce(QStringLiteral("300"), [close, sentCopy] { playUpload(true, close, sentCopy.get(), nullptr); });
        std::string address;
        address = m_manager->uploadFile(fromQtPath(wide)).value_or(std::string());
        EXPECT_EQ(address, close ? "http://b/wide.png" : "");
        ASSERT_EQ(m_peer.requestCount(), 1);
        const std::string body = m_peer.body(1).toStdString();
        // The request carries the original file name, not the name of the retouched copy.
        EXPECT_EQ(sentName(body), "wide.png");
        // What was sent is the 300 x 100 copy, and the copy is gone.
        const QString sentFile = m_folder.path(QStringLiteral("sent.png"));
        // The decoded bytes are written to disk so that the image tool can measure what was sent.
        writeFileBytes(sentFile, sentBytes(body));
        const auto frames = imagetools::identify(sentFile);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].width, 300);
        EXPECT_EQ(frames[0].height, 100);
        // The copy's name starts with "plr" and it is deleted after the upload, whether the dialog
        // was closed or cancelled.
        EXPECT_TRUE(QFileInfo(*sentCopy).fileName().startsWith(QLatin1String("plr"))) << sentCopy->toStdString();
        EXPECT_FALSE(QFile::exists(*sentCopy));
    }
}

// A picture that the image check cannot open is named with the reason, and
// the user decides: Yes offers the file unchanged in the Upload File
// dialog, No uploads nothing and opens no dialog.
TEST_F(UploadDialogTest, APictureThatCannotBeOpenedGoesUpOnlyOnYes)
{
    addPublisher(SupportedApi::MetaWebLog);
    // A seeded fractal is the same on every run; cutting its bytes in half below makes a JPEG that
    // cannot be decoded whole.
    const QString whole = imagetools::magick(m_folder.path(QString()), QStringLiteral("whole.jpg"),
                                             {QStringLiteral("-seed"), QStringLiteral("1"), QStringLiteral("-size"),
                                              QStringLiteral("900x600"), QStringLiteral("plasma:fractal")});
    const QByteArray bytes = readFileBytes(whole);
    const QString broken = m_folder.path(QStringLiteral("broken.jpg"));
    writeFileBytes(broken, bytes.left(bytes.size() / 2));
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "Yes" : "No");
        m_peer.reset();
        m_peer.answer("metaWeblog.newMediaObject", rpcResponse(urlStruct("http://b/broken.jpg")));
        m_messages.shown.clear();
        // The damage question is answered from this list, first entry first.
        m_messages.answers = {answer};
        QString offered;
        bool opened = false;
        // In the No case a 5 ms timer watches for the upload dialog, so a wrong dialog is recorded
        // and rejected instead of blocking the test.
        QTimer watch;
        if (answer == QMessageBox::Yes) {
            playUpload(true, true, &offered);
        } else {
            // Nothing may open; should the dialog open anyway, it is closed.
            QObject::connect(&watch, &QTimer::timeout, [&opened] {
                if (auto *d = qobject_cast<UploadFileDialog *>(QApplication::activeModalWidget())) {
                    opened = true;
                    d->reject();
                }
            });
            watch.start(5);
        }
        std::vector<std::string> lines = {fromQtPath(broken)};
        lines = m_manager->uploadFiles(lines);
        // Stopped before the checks, so the watch cannot fire while they run.
        watch.stop();
        ASSERT_FALSE(m_messages.shown.empty());
        const std::string &question = m_messages.shown[0].text;
        // rfind with position 0 returns 0 only when the text starts with the prefix.
        EXPECT_EQ(question.rfind("broken.jpg is damaged: ", 0), 0u) << question;
        EXPECT_NE(question.find(kUploadUnchangedQuestion), std::string::npos) << question;
        if (answer == QMessageBox::No) {
            EXPECT_FALSE(opened);
            // On No the line becomes empty, nothing is sent, and no second box follows the
            // question.
            EXPECT_EQ(lines, std::vector<std::string>{""});
            EXPECT_EQ(m_peer.requestCount(), 0);
            EXPECT_EQ(m_messages.shown.size(), 1u); // no "Error uploading File"
            continue;
        }
        EXPECT_EQ(offered, broken);
        EXPECT_EQ(lines, std::vector<std::string>{"http://b/broken.jpg"});
        ASSERT_EQ(m_peer.requestCount(), 1);
        // On Yes the truncated file is sent byte for byte as it is on disk.
        EXPECT_EQ(sentBytes(m_peer.body(1).toStdString()), readFileBytes(broken));
    }
}

TEST_F(UploadDialogTest, UploadFilesReplacesEachLineByItsAddress)
{
    addPublisher(SupportedApi::MetaWebLog);
    const QString a = smallPng(QStringLiteral("a.png"));
    const QString b = smallPng(QStringLiteral("b.png"));
    // Two answers are queued and are expected to be used in request order, one per dialog.
    m_peer.answer("metaWeblog.newMediaObject", rpcResponse(urlStruct("http://b/a.png")));
    m_peer.answer("metaWeblog.newMediaObject", rpcResponse(urlStruct("http://b/b.png")));
    QString firstLocal;
    QString secondLocal;
    // The first dialog's handler uploads, then registers the handler for the second dialog before
    // closing, because the second opens only after the first is gone.
    onNextModal([&](QWidget *w) {
        auto *d = asDialog<UploadFileDialog>(w);
        if (!d)
            return;
        firstLocal = namedChild<QLineEdit>(d, "localFileEdit")->text();
        QTest::mouseClick(namedChild<QPushButton>(d, "closeButton"), Qt::LeftButton);
        playUpload(true, true, &secondLocal);
        QTest::mouseClick(namedChild<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    // Surrounding spaces are trimmed from a path, and an empty line stays empty with no dialog, so
    // two lines give two requests.
    std::vector<std::string> lines = {"  " + fromQtPath(a) + " ", "", fromQtPath(b)};
    lines = m_manager->uploadFiles(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"http://b/a.png", "", "http://b/b.png"}));
    EXPECT_EQ(firstLocal, a);
    EXPECT_EQ(secondLocal, b);
    EXPECT_EQ(m_peer.requestCount(), 2);
}

// A collected file that was not uploaded does not drop out without a word:
// the user is asked, Yes offers the upload again, No leaves it out.
TEST_F(UploadDialogTest, AFileNotUploadedIsOfferedAgainOrLeftOutWhenTheUserSaysSo)
{
    addPublisher(SupportedApi::MetaWebLog);
    const QString a = smallPng(QStringLiteral("a.png"));
    // The exact question text, with the native path set between CRLF pairs.
    const std::string question = "The collected file\r\n\r\n" + fromQtPath(a)
                                 + "\r\n\r\nwas not uploaded. Try again?\r\n\r\n"
                                   "No leaves it out of the post, and it is no longer collected.";
    struct Row
    {
        const char *name;
        QMessageBox::StandardButton answer;
        std::string address;
        int dialogs;
    };
    // Yes opens a second dialog that uploads; No stops after the first dialog and leaves the line
    // empty.
    const Row rows[] = {
        {"tried again", QMessageBox::Yes, "http://b/a.png", 2},
        {"left out", QMessageBox::No, "", 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        m_peer.reset();
        m_messages.shown.clear();
        m_peer.answer("metaWeblog.newMediaObject", rpcResponse(urlStruct("http://b/a.png")));
        int dialogs = 0;
        // The first dialog is closed without an upload; a second one uploads.
        onNextModal([&](QWidget *w) {
            if (auto *d = asDialog<UploadFileDialog>(w)) {
                ++dialogs;
                d->reject();
            }
        });
        m_messages.answers = {r.answer};
        if (r.answer == QMessageBox::Yes)
            QTimer::singleShot(0, [&] {
                onNextModal([&](QWidget *w) {
                    if (auto *d = asDialog<UploadFileDialog>(w)) {
                        ++dialogs;
                        QTest::mouseClick(namedChild<QPushButton>(d, "closeButton"), Qt::LeftButton);
                        QTest::mouseClick(namedChild<QPushButton>(d, "okButton"), Qt::LeftButton);
                    }
                });
            });
        std::vector<std::string> lines = {fromQtPath(a)};
        lines = m_manager->uploadFiles(lines);
        EXPECT_EQ(lines, std::vector<std::string>{r.address});
        EXPECT_EQ(dialogs, r.dialogs);
        ASSERT_GE(m_messages.shown.size(), 1u);
        // The first box shown is the confirmation question, whatever follows it.
        EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Confirmation);
        EXPECT_EQ(m_messages.shown[0].text, question);
    }
}

} // namespace
