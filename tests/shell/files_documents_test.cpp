// A document is never lost: large loads without a fixed limit, a load that
// is cancelled or fails, and a page process that dies. The real window, the
// real engine, and its real page process killed with SIGKILL.
#include "editor_window_support.h"

#include "foundation/AppPaths.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/editor/EditorFiles.h"
#include "support/TempDir.h"
#include "support/TestMessages.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

class EditorDocuments : public ::testing::Test
{
public:
    void SetUp() override
    {
        w = makeEditorWindow();
        ASSERT_TRUE(w);
        // Reads of a large document take a while; the loads themselves have
        // no limit of their own.
        w->htmlEditor()->timeout = 120;
        setCrashReporter([this](const std::string &message, const std::string &) { crashes.push_back(message); });
        showEditorWindow(*w);
    }
    void TearDown() override
    {
        w.reset();
        setCrashReporter(nullptr);
    }

    QString path(const char *name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }

    // A post of about `megabytes` MB, its last paragraph marked.
    QString bigFile(int megabytes)
    {
        const QString file = path("big.htm");
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><head><meta charset=\"utf-8\"></head><body>");
        const QByteArray line = "<p>" + QByteArray(1000, 'w') + "</p>\n";
        while (f.size() < (qint64(megabytes) << 20))
            f.write(line);
        f.write("<p>the very end</p></body></html>");
        f.close();
        EXPECT_GE(QFileInfo(file).size(), qint64(megabytes) << 20);
        return file;
    }

    // Runs `act` on the progress box of the load once it shows.
    void onProgressBox(std::function<void(QProgressDialog *)> act)
    {
        auto *timer = new QTimer(w.get());
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, act] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QProgressDialog *>(top);
                if (box && box->isVisible() && box->objectName() == QLatin1String("documentLoadProgress")) {
                    timer->stop();
                    timer->deleteLater();
                    ++progressBoxes;
                    act(box);
                    return;
                }
            }
        });
        timer->start();
    }

    void killPageProcess()
    {
        const qint64 pid = w->htmlEditor()->pageProcessId();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    }

    std::string body() { return w->htmlEditor()->bodyHtml(); }

    QTemporaryDir dir;
    TestMessages messages;
    std::unique_ptr<EditorWindow> w;
    std::vector<std::string> crashes;
    int progressBoxes = 0;
};

TEST_F(EditorDocuments, A20MegabyteFileLoadsWithProgressAndNoFixedLimit)
{
    const QString file = bigFile(20);
    // A read still has its limit; the load does not use it.
    w->htmlEditor()->timeout = 1;
    onProgressBox([](QProgressDialog *) {});
    ASSERT_TRUE(FileCommands::loadFromHtmlFile(*w, fromQtPath(file)));
    w->htmlEditor()->timeout = 120;
    EXPECT_EQ(progressBoxes, 1);
    EXPECT_EQ(w->currentFileName(), fromQtPath(file));
    const std::string html = body();
    EXPECT_GT(html.size(), size_t(20) << 20);
    EXPECT_NE(html.find("the very end"), std::string::npos);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(crashes.empty());
}

// A load that is cancelled or fails keeps the document, its modified flag
// and its file name.
TEST_F(EditorDocuments, ALoadThatIsCancelledOrFailsKeepsTheDocument)
{
    const QString file = bigFile(20);
    // Reading fails after the file opened: the kernel refuses reads of this
    // process's own memory at address 0.
    const QString unreadable = path("memory.htm");
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), unreadable));

    struct Row
    {
        const char *name;
        QString file;
        std::function<void(EditorDocuments &)> during; // while the load runs
        const char *message;                           // part of the error box, nullptr for none
    };
    const Row rows[] = {
        {"cancelled", file,
         [](EditorDocuments &t) {
             t.onProgressBox([](QProgressDialog *box) {
                 auto *cancel = box->findChild<QPushButton *>();
                 ASSERT_NE(cancel, nullptr);
                 QTest::mouseClick(cancel, Qt::LeftButton);
             });
         },
         nullptr},
        {"page process killed while loading", file,
         [](EditorDocuments &t) { t.onProgressBox([&t](QProgressDialog *) { t.killPageProcess(); }); },
         "could not be loaded"},
        {"file that cannot be read", unreadable, [](EditorDocuments &) {}, "memory.htm"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(w->htmlEditor()->setDocumentHtml("<p>kept</p>"));
        w->htmlEditor()->insertHtmlAtCaret("<b>typed</b>");
        ASSERT_NE(body().find("typed"), std::string::npos);
        ASSERT_TRUE(w->htmlEditor()->isModified());
        w->setCurrentFileName("/somewhere/current.htm");
        messages.shown.clear();
        progressBoxes = 0;

        r.during(*this);
        EXPECT_FALSE(FileCommands::loadFromHtmlFile(*w, fromQtPath(r.file)));
        // The changed post is replaced only once the user agreed (the
        // message service answers Yes).
        ASSERT_FALSE(messages.shown.empty());
        EXPECT_EQ(messages.shown[0].kind, MessageKind::Confirmation);
        messages.shown.erase(messages.shown.begin());
        const std::string html = body();
        EXPECT_NE(html.find("kept"), std::string::npos) << html.substr(0, 200);
        EXPECT_NE(html.find("typed"), std::string::npos);
        EXPECT_EQ(html.find("the very end"), std::string::npos);
        EXPECT_TRUE(w->htmlEditor()->isModified());
        EXPECT_EQ(w->currentFileName(), "/somewhere/current.htm");
        if (r.message) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
            EXPECT_NE(messages.shown[0].text.find(r.message), std::string::npos) << messages.shown[0].text;
        } else {
            EXPECT_TRUE(messages.shown.empty());
        }
    }
    EXPECT_TRUE(crashes.empty());
}

// A large post handed to the shown window (Get Post) loads with progress and
// no fixed limit; Cancel puts back the document that was there.
TEST_F(EditorDocuments, ALargePostLoadsWithProgressAndCancelPutsBackTheOneBefore)
{
    std::string big = "<p>start</p>";
    while (big.size() < (size_t(20) << 20))
        big += "<p>" + std::string(1000, 'v') + "</p>";
    big += "<p>the very end</p>";

    // Typed just before (nothing has read the document since), or untouched
    // since it was loaded.
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed" : "untouched");
        ASSERT_TRUE(w->htmlEditor()->setDocumentHtml("<p>mine</p>"));
        if (typed)
            w->htmlEditor()->insertHtmlAtCaret("<b>typed</b>");
        progressBoxes = 0;
        onProgressBox([](QProgressDialog *box) {
            auto *cancel = box->findChild<QPushButton *>();
            ASSERT_NE(cancel, nullptr);
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        EXPECT_FALSE(w->htmlEditor()->setDocumentHtml(big));
        EXPECT_EQ(progressBoxes, 1);
        const std::string html = body();
        EXPECT_NE(html.find("mine"), std::string::npos) << html.substr(0, 200);
        EXPECT_EQ(html.find("typed") != std::string::npos, typed) << html.substr(0, 200);
        EXPECT_EQ(html.find("the very end"), std::string::npos);
        EXPECT_EQ(w->htmlEditor()->isModified(), typed);
    }

    // Not cancelled, it is not cut off by a fixed limit either. Get Post
    // holds a wait cursor; the box shows the arrow, which takes clicks.
    w->htmlEditor()->timeout = 1;
    progressBoxes = 0;
    Qt::CursorShape cursorOverBox = Qt::WaitCursor;
    onProgressBox([&cursorOverBox](QProgressDialog *) {
        if (const QCursor *c = QGuiApplication::overrideCursor())
            cursorOverBox = c->shape();
    });
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    EXPECT_TRUE(w->htmlEditor()->setDocumentHtml(big));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(cursorOverBox, Qt::ArrowCursor);
    w->htmlEditor()->timeout = 120;
    EXPECT_EQ(progressBoxes, 1);
    EXPECT_NE(body().find("the very end"), std::string::npos);
    EXPECT_TRUE(crashes.empty());
}

// When the page process dies, the document comes back as last read, marked
// modified, and the user is told.
TEST_F(EditorDocuments, AKilledPageProcessRestoresTheDocument)
{
    ASSERT_TRUE(w->htmlEditor()->setDocumentHtml("<p>before the crash</p>"));
    w->htmlEditor()->insertHtmlAtCaret("<i>edited</i>");
    ASSERT_NE(w->htmlEditor()->documentHtml().find("edited"), std::string::npos);

    QSignalSpy restored(w->htmlEditor(), &HtmlEditor::documentRestored);
    const qint64 oldPid = w->htmlEditor()->pageProcessId();
    killPageProcess();
    ASSERT_TRUE(restored.wait(60000));
    EXPECT_EQ(restored.count(), 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
    EXPECT_NE(messages.shown[0].text.find("put back"), std::string::npos);

    const std::string html = body();
    EXPECT_NE(html.find("before the crash"), std::string::npos) << html;
    EXPECT_NE(html.find("edited"), std::string::npos) << html;
    EXPECT_TRUE(w->htmlEditor()->isModified());
    EXPECT_NE(w->htmlEditor()->pageProcessId(), oldPid);
    // The new page takes commands.
    w->htmlEditor()->insertHtmlAtCaret("<u>again</u>");
    EXPECT_NE(body().find("again"), std::string::npos);
    EXPECT_TRUE(crashes.empty());
}

} // namespace
