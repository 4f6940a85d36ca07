// Drops on the drop window: each accepted drop is one package file in the
// DropData folder; what cannot become one is refused with a box.
#include "grabbox_support.h"

#include "foundation/AppPaths.h"
#include "foundation/DropData.h"
#include "foundation/Schema.h"
#include "foundation/Constants.h"
#include "platform/SqliteDatabase.h"
#include "store_publishing/DataModule.h"
#include "store_publishing/DataRows.h"
#include "store_publishing/WorkPad.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QDateTime>
#include <QDropEvent>
#include <QFileInfo>
#include <QLockFile>
#include <QMenu>
#include <QWindow>
#include <QImage>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace {

// The main window of another program that listens for drops; in this
// process it is found by its class.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    // Counts the drop announcements this widget receives.
    int drops = 0;

protected:
    // Counts events whose type is the drop announcement and still hands every event to QWidget, so
    // normal handling is kept.
    bool event(QEvent *e) override
    {
        if (e->type() == static_cast<QEvent::Type>(DropWindowDropEvent))
            ++drops;
        return QWidget::event(e);
    }
};

// Any small, non-null image will do; the rows only need image data to be present.
QImage smallImage()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return image;
}

// One drop case: fill puts the formats into the mime data, and the remaining fields are the
// expected package contents.
struct DropRow
{
    const char *name;
    std::function<void(QMimeData &, const QString &folder)> fill;
    int itemType;
    std::string title;
    std::string previewText;
    std::string sourceURL;
    std::string itemURL;
    // Checked when not empty; "{folder}" stands for the program folder.
    std::string content;
};

// Replaces each "{folder}" (8 characters) in turn: "{folder}/one.txt" with folder "/tmp/x" becomes
// "/tmp/x/one.txt".
std::string expand(std::string text, const std::string &folder)
{
    for (size_t p; (p = text.find("{folder}")) != std::string::npos;)
        text.replace(p, 8, folder);
    return text;
}

TEST_F(GrabboxTest, EveryKindOfDropBecomesOnePackage)
{
    const DropRow rows[] = {
        {"plain text",
         [](QMimeData &m, const QString &) { m.setText(QStringLiteral("Hello\nWorld")); },
         itHTML, "Hello   World", "Hello\r\n \r\nWorld", "", "",
         "<HTML><HEAD></HEAD><BODY><DIV>Hello</DIV>\r\n<DIV>World</DIV></BODY></HTML>"},
        {"HTML from a page: links made absolute, characters as entities",
         [](QMimeData &m, const QString &) {
             m.setText(QStringLiteral("Caf\u00e9 more"));
             m.setHtml(QStringLiteral("<b>Caf\u00e9</b> <a href=\"page.htm\">more</a>"));
             m.setData(QStringLiteral("chromium/x-source-url"), "http://host/dir/index.htm");
         },
         itHTML, "Caf&eacute; more", "Caf&eacute; more", "http://host/dir/index.htm", "",
         "<HTML><HEAD></HEAD><BODY><b>Caf&eacute;</b> <a HREF=\"http://host/dir/page.htm\">more</a>"
         "</BODY></HTML>"},
        {"URL list with its title",
         [](QMimeData &m, const QString &) {
             m.setUrls({QUrl(QStringLiteral("http://example.com/a/page.html"))});
             m.setData(QStringLiteral("_NETSCAPE_URL"), "http://example.com/a/page.html\nExample page");
         },
         itHyperlink, "Example page", "http://example.com/a/page.html", "", "http://example.com/a/page.html", ""},
        {"URL list without a title: the file name of the address",
         [](QMimeData &m, const QString &) { m.setUrls({QUrl(QStringLiteral("http://example.com/a/page.html"))}); },
         itHyperlink, "page.html", "http://example.com/a/page.html", "", "http://example.com/a/page.html", ""},
        {"files",
         [](QMimeData &m, const QString &d) {
             m.setUrls({QUrl::fromLocalFile(d + QStringLiteral("/one.txt")),
                        QUrl::fromLocalFile(d + QStringLiteral("/two words.png"))});
         },
         itEmbeddedFile, "Dropped File", "", "", "", "{folder}/one.txt\r\n{folder}/two words.png\r\n"},
        {"an image with its address in an IMG tag",
         [](QMimeData &m, const QString &) {
             m.setImageData(smallImage());
             m.setText(QStringLiteral("<img src=\"http://host/pics/cat.png\" alt=\"A cat\">"));
         },
         itImageLink, "cat.png", "A cat", "", "http://host/pics/cat.png", ""},
        {"an image inside a link on a page is the link's HTML",
         [](QMimeData &m, const QString &) {
             m.setImageData(smallImage());
             m.setHtml(QStringLiteral("<a href=\"http://host/\"><img src=\"http://host/cat.png\"></a>"));
         },
         itHTML, "", "", "", "",
         "<HTML><HEAD></HEAD><BODY><a href=\"http://host/\"><img src=\"http://host/cat.png\"></a></BODY></HTML>"},
        {"nothing known: an empty package",
         [](QMimeData &m, const QString &) { m.setData(QStringLiteral("application/x-other"), "x"); },
         itNone, "", "", "", "", ""},
    };
    open();
    // The folder is converted once, for expanding the expected content.
    const std::string folder = m_folder.toStdString();
    for (const DropRow &row : rows) {
        SCOPED_TRACE(row.name);
        QMimeData mime;
        row.fill(mime, m_folder);
        // The drop's return value is whether it was accepted.
        ASSERT_TRUE(drop(mime));
        const std::vector<PackageItem> items = packages();
        // Exactly one package per accepted drop, including the drop of unknown data.
        ASSERT_EQ(items.size(), 1u);
        const PackageItem &p = items.front();
        EXPECT_EQ(p.itemType, row.itemType);
        EXPECT_EQ(p.title, row.title);
        EXPECT_EQ(p.previewText, row.previewText);
        EXPECT_EQ(p.sourceUrl, row.sourceURL);
        EXPECT_EQ(p.itemUrl, row.itemURL);
        EXPECT_EQ(p.keyWords, "");
        // Content is compared when a value is expected, or for itNone, where empty is the expected
        // value. The link rows leave it unchecked.
        if (!row.content.empty() || row.itemType == itNone) {
            EXPECT_EQ(p.content, expand(row.content, folder));
        }
        EXPECT_EQ(p.secondBlob, "");
        EXPECT_NE(p.creationDate, 0);
        // Removing the packages between rows keeps each row's count at one.
        removePackages();
    }
    EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(GrabboxTest, AnImageWithoutAnyAddressIsRefusedWithABox)
{
    open();
    QMimeData mime;
    mime.setImageData(smallImage());
    // The drop is accepted even though no package comes of it; the refusal arrives later as a box.
    EXPECT_TRUE(drop(mime));
    // The animation runs for the refused drop as for any other.
    EXPECT_TRUE(window().showsDropPicture());
    EXPECT_TRUE(packages().empty());
    // The box comes once the drop is over.
    EXPECT_TRUE(m_messages.shown.empty());
    // The box appears only after the drop has returned, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(waitFor([&] { return !m_messages.shown.empty(); }));
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].text, "Embedded bitmaps not currently supported.");
    EXPECT_EQ(m_messages.shown[0].kind, MsgKind::Error);
    EXPECT_TRUE(waitFor([&] { return !window().showsDropPicture(); }));
    // Once the picture is gone, the animation timer is stopped too.
    EXPECT_FALSE(window().animationTimer->isActive());
}

// A package that cannot be written is reported as the drop's failure.
TEST_F(GrabboxTest, APackageThatCannotBeWrittenIsReported)
{
    open();
    // A file where the DropData folder was: no package can go there.
    const QString dropData = m_folder + QStringLiteral("/DropData");
    // The folder is replaced by a plain file, so creating any package inside it must fail.
    ASSERT_TRUE(QDir(dropData).removeRecursively());
    writeFileBytes(dropData, "not a folder");
    QMimeData mime;
    mime.setText(QStringLiteral("text"));
    // The return value is not checked; the report is what this test is about.
    drop(mime);
    ASSERT_TRUE(waitFor([&] { return !m_messages.shown.empty(); }));
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].kind, MsgKind::Error);
    EXPECT_NE(m_messages.shown[0].text.find("DropData"), std::string::npos) << m_messages.shown[0].text;
    // The failed write left the file standing in the folder's place as it was.
    EXPECT_EQ(readFileBytes(dropData), "not a folder");
}

// Only copy and link drops are taken: a move would have the source delete
// what it gave away.
TEST_F(GrabboxTest, OnlyCopyAndLinkDropsAreTaken)
{
    open();
    QMimeData mime;
    mime.setText(QStringLiteral("x"));
    // A move on its own is refused. Once link is also allowed, the same data is taken and yields
    // one package.
    EXPECT_FALSE(drop(mime, Qt::MoveAction));
    EXPECT_TRUE(packages().empty());
    EXPECT_TRUE(drop(mime, Qt::MoveAction | Qt::LinkAction));
    EXPECT_EQ(packages().size(), 1u);
}

TEST_F(GrabboxTest, DropAnimationBeepsAndRunsOnTheFirstDropsTimer)
{
    open();
    QMimeData mime;
    mime.setText(QStringLiteral("x"));
    ASSERT_TRUE(drop(mime));
    EXPECT_EQ(m_beeps, 1);
    EXPECT_TRUE(window().showsDropPicture());
    ASSERT_TRUE(window().animationTimer->isActive());
    // Each drop sounds one beep and starts the animation at 250 ms steps.
    EXPECT_EQ(window().animationTimer->interval(), 250);
    const int firstTimer = window().animationTimer->timerId();
    ASSERT_TRUE(drop(mime));
    // The timer id is unchanged, so the second drop reused the running timer.
    EXPECT_EQ(window().animationTimer->timerId(), firstTimer) << "a second drop must not restart the timer";
    EXPECT_EQ(m_beeps, 2);
    EXPECT_TRUE(waitFor([&] { return !window().showsDropPicture(); }));
    EXPECT_FALSE(window().animationTimer->isActive());

    // Beep On Drop was on for the drops above, and triggering the checkable action turns it off.
    window().action("beepOnDrop")->trigger();
    ASSERT_TRUE(drop(mime));
    EXPECT_EQ(m_beeps, 2) << "Beep On Drop unchecked";
}

TEST_F(GrabboxTest, EachDropIsAnnouncedToAListeningMainWindow)
{
    open();
    QMimeData mime;
    mime.setText(QStringLiteral("x"));
    // With no listener, the drop must still succeed, and the listener created next must not count
    // it.
    ASSERT_TRUE(drop(mime));  // nobody listens: nothing to post to
    MainWindow listener;
    ASSERT_TRUE(drop(mime));
    ASSERT_TRUE(drop(mime));
    // The announcements are posted events, so they are counted only once the event loop delivers
    // them.
    QCoreApplication::processEvents();
    EXPECT_EQ(listener.drops, 2);
    // The registered message name is kept exactly, trailing space included.
    EXPECT_EQ(std::string(grabboxDropMessageName), "WM_PLR_GrabboxDrop ");
}

TEST_F(GrabboxTest, DraggingOverTheWindowActivatesIt)
{
    open();
    // Deactivating and running the fade-out step makes the window fade before the drag arrives.
    window().appDeactivate();
    window().fadeOutTimeout();
    window().fadeOutTimer->setInterval(55);
    QMimeData mime;
    mime.setText(QStringLiteral("x"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window().windowHandle(), &enter);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(window().windowHandle(), &leave);
    // The drag enter made the window fully opaque and stopped the fade. The leave that follows
    // does not start it again.
    EXPECT_EQ(window().alphaBlendValue(), 255);
    EXPECT_FALSE(window().fadeOutTimer->isActive());
}

// Clear Collected Items discards what was collected: the WorkPad rows and
// the package files. Nothing is uploaded, not even the files of a drop of
// files.
TEST_F(GrabboxTest, ClearCollectedItemsDeletesWithoutUpload)
{
    open();
    std::vector<std::string> uploaded;
    // This uploader would rewrite each line to an upload address; recording the lines lets the
    // test prove it was never called.
    setWorkPadUploader([&](std::vector<std::string> &lines) {
        for (std::string &line : lines) {
            uploaded.push_back(line);
            line = "http://host/uploads/" + extractFileName(line);
        }
    });
    // A row already in the WorkPad table, so the clear must remove table rows as well as package
    // files.
    ASSERT_TRUE(addWorkPadItem(window().dataModule().database(), -1, -1, itHTML, "left over", "", "", "", QDateTime(),
                               "<B>x</B>", "", "", ""));
    QMimeData text, files;
    text.setText(QStringLiteral("first"));
    writeFileBytes(m_folder + QStringLiteral("/a.txt"), "a");
    files.setUrls({QUrl::fromLocalFile(m_folder + QStringLiteral("/a.txt"))});
    ASSERT_TRUE(drop(text));
    ASSERT_TRUE(drop(files));
    ASSERT_EQ(packages().size(), 2u);

    window().action("clearCollected")->trigger();
    // With no lock held, the clear finishes at once instead of waiting.
    EXPECT_FALSE(window().clearWaiting());
    EXPECT_TRUE(packages().empty());
    EXPECT_EQ(rowCount(window().dataModule().database(), dbTable::WorkPad), 0);
    EXPECT_TRUE(uploaded.empty());
    // Only packages and rows are deleted, not the file the drop pointed at.
    EXPECT_EQ(readFileBytes(m_folder + QStringLiteral("/a.txt")), "a") << "the dropped file itself stays";
    EXPECT_TRUE(m_messages.shown.empty());
}

// While an editor holds the WorkPad lock (composing, perhaps in an upload
// dialog), Clear Collected Items waits without blocking the window: its menu
// opens and drops are taken; the clear happens once the lock is free.
TEST_F(GrabboxTest, ClearWaitsForTheWorkPadLockWithoutBlockingTheWindow)
{
    open();
    QMimeData text;
    text.setText(QStringLiteral("first"));
    ASSERT_TRUE(drop(text));
    // This process takes the WorkPad lock itself; tryLock(0) fails at once instead of waiting if
    // the lock is already held.
    QLockFile other(QString::fromStdString(window().dataModule().dataFolder() + WorkPadLock::kFileName));
    ASSERT_TRUE(other.tryLock(0));

    window().action("clearCollected")->trigger();
    EXPECT_TRUE(window().clearWaiting());
    window().popupMenu->popup(window().mapToGlobal(QPoint(10, 10)));
    // Waits up to 2000 ms for the menu, which shows that the window still handles events while the
    // clear waits.
    EXPECT_TRUE(waitFor([&] { return window().popupMenu->isVisible(); }, 2000)) << "the menu opens meanwhile";
    window().popupMenu->hide();
    ASSERT_TRUE(drop(text)) << "drops are taken meanwhile";
    EXPECT_EQ(packages().size(), 2u);

    other.unlock();
    // Once the lock is released, the waiting clear completes within the lock wait and removes both
    // packages.
    ASSERT_TRUE(waitFor([&] { return !window().clearWaiting(); }, kWorkPadLockWaitMs));
    EXPECT_TRUE(packages().empty());
    EXPECT_TRUE(m_messages.shown.empty());
}

// A lock that stays held: after a few seconds the user is asked, and giving
// up keeps the items.
TEST_F(GrabboxTest, ALockThatStaysHeldAsksTheUser)
{
    open();
    QMimeData text;
    text.setText(QStringLiteral("kept"));
    ASSERT_TRUE(drop(text));
    QLockFile other(QString::fromStdString(window().dataModule().dataFolder() + WorkPadLock::kFileName));
    ASSERT_TRUE(other.tryLock(0));
    // Two boxes are expected: Retry waits once more, then Cancel gives up.
    m_messages.answers = {MsgResult::Retry, MsgResult::Cancel};
    window().action("clearCollected")->trigger();
    // Four lock waits leave room for two waits plus the boxes between them.
    ASSERT_TRUE(waitFor([&] { return m_messages.shown.size() == 2 && !window().clearWaiting(); }, 4 * kWorkPadLockWaitMs));
    for (const MessageRequest &r : m_messages.shown) {
        EXPECT_EQ(r.kind, MsgKind::Warning);
        EXPECT_EQ(r.buttons, MbRetry | MbCancel);
        // Who holds the lock, as the editor's box says it.
        EXPECT_EQ(r.text, "Another Pelora window is composing the collected items (process "
                              + std::to_string(QCoreApplication::applicationPid()) + " holds the lock file "
                              + window().dataModule().dataFolder() + WorkPadLock::kFileName
                              + ").\r\n\r\nRetry to wait for it again, or Cancel to keep the items.");
    }
    // Cancel keeps the dropped item.
    EXPECT_EQ(packages().size(), 1u);
}

// A file whose name the code page cannot hold keeps working from the drop to
// the uploader: the path in the package names the real file.
TEST_F(GrabboxTest, ADroppedFileWithANonLatinNameReachesTheUploader)
{
    open();
    const QString name = QStringLiteral("\u6771\u4eac \u0142.png");
    const QString path = m_folder + QLatin1Char('/') + name;
    // Only the .png name matters for this test; the row below comes out as an image link.
    writeFileBytes(path, "\x89PNG");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(path)});
    ASSERT_TRUE(drop(files));
    std::vector<QString> handed;
    // Answers with an upload address only when the handed path names an existing file. A mangled
    // path leaves ItemURL empty, and the check below then fails.
    setWorkPadUploader([&](std::vector<std::string> &lines) {
        for (std::string &line : lines) {
            handed.push_back(toQtPath(line));
            line = QFileInfo(toQtPath(line)).isFile() ? "http://host/uploads/tokyo.png" : "";
        }
    });
    // The import hands each dropped file's path to the uploader and writes the WorkPad row.
    // Afterwards no package files remain.
    importDroppedPackages(window().dataModule());
    ASSERT_EQ(handed, std::vector<QString>{path});
    // Reads the imported row back, to check the stored path, the uploaded address and the item
    // type.
    SqliteStatement s(window().dataModule().database(), "SELECT SourceURL, ItemURL, ItemType FROM WorkPad");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(toQtPath(s.columnText(0)), path);
    EXPECT_EQ(s.columnText(1), "http://host/uploads/tokyo.png");
    EXPECT_EQ(s.columnInt(2), itImageLink);
    EXPECT_TRUE(packages().empty());
    EXPECT_TRUE(m_messages.shown.empty());
}

} // namespace

#include "grabbox_drop_test.moc"
