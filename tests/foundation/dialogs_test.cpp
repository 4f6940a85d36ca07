#include "foundation/AppPaths.h"
#include "foundation/ui/AboutBox.h"
#include "foundation/ui/BaseDialog.h"
#include "dialogs_driver.h"

#include <QAction>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A dialog built on the base as the program's dialogs are: a text box in its
// client area and an action of its own, with or without the base's creation
// handler.
class SampleDialog : public Tfrm_PLR_X_BaseDialog
{
    Q_OBJECT
public:
    explicit SampleDialog(bool runBaseHandler)
    {
        auto *layout = new QVBoxLayout(ClientArea());
        edit = new QLineEdit(ClientArea());
        layout->addWidget(edit);
        act_Configure = AddDialogAction("act_ConfigurePublishers", "&Configure Publishers...", [] {});
        if (runBaseHandler)
            FormCreate();
    }
    using Tfrm_PLR_X_BaseDialog::act_CancelExecute;
    using Tfrm_PLR_X_BaseDialog::act_OKExecute;

    QLineEdit *edit = nullptr;
    QAction *act_Configure = nullptr;
};

int runModal(Tfrm_PLR_X_BaseDialog &dialog, std::function<void(SampleDialog &)> drive)
{
    whenDialogShows<SampleDialog>(std::move(drive));
    return dialog.exec();
}

TEST(BaseDialog, OkAndCancelEndTheModalLoop)
{
    struct Row { const char *name; std::function<void(SampleDialog &)> drive; int result; };
    const Row rows[] = {
        {"OK button", [](SampleDialog &d) { QTest::mouseClick(d.bb_Ok, Qt::LeftButton); }, 1},
        {"Cancel button", [](SampleDialog &d) { QTest::mouseClick(d.bb_Cancel, Qt::LeftButton); }, 2},
        {"OK action", [](SampleDialog &d) { d.act_OK->trigger(); }, 1},
        {"closing the window", [](SampleDialog &d) { d.close(); }, 0},
        {"Enter in a text box, then Cancel", [](SampleDialog &d) {
             d.edit->setFocus();
             QTest::keyClick(d.edit, Qt::Key_Return);
             QTest::keyClick(d.edit, Qt::Key_Enter);
             QTest::keyClick(&d, Qt::Key_Escape);  // not marked: nothing
             EXPECT_TRUE(d.isVisible());
             QTest::mouseClick(d.bb_Cancel, Qt::LeftButton);
         }, 2},
        {"Enter on the focused OK button", [](SampleDialog &d) {
             d.bb_Ok->setFocus();
             QTest::keyClick(d.bb_Ok, Qt::Key_Return);
             EXPECT_TRUE(d.isVisible());
             QTest::keyClick(d.bb_Ok, Qt::Key_Space);
         }, 1},
    };
    for (const Row &r : rows) {
        SampleDialog dialog(true);
        EXPECT_EQ(runModal(dialog, r.drive), r.result) << r.name;
    }
}

TEST(BaseDialog, MarkedButtonsAnswerEnterAndEscape)
{
    SampleDialog enter(true);
    enter.setOkIsDefault(true);
    EXPECT_EQ(runModal(enter, [](SampleDialog &d) {
                  d.edit->setFocus();
                  QTest::keyClick(d.edit, Qt::Key_Return);
              }),
              1);
    SampleDialog escape(true);
    escape.setCancelOnEscape(true);
    EXPECT_EQ(runModal(escape, [](SampleDialog &d) { QTest::keyClick(d.edit, Qt::Key_Escape); }), 2);
}

TEST(BaseDialog, CreationHandlerGivesHintsFromCaptions)
{
    SampleDialog withHints(true);
    EXPECT_EQ(withHints.act_OK->toolTip(), QStringLiteral("OK"));
    EXPECT_EQ(withHints.act_OK->statusTip(), QStringLiteral("OK"));
    EXPECT_EQ(withHints.act_Cancel->statusTip(), QStringLiteral("Cancel"));
    EXPECT_EQ(withHints.act_Configure->toolTip(), QStringLiteral("Configure Publishers..."));
    EXPECT_EQ(withHints.act_Configure->statusTip(), QStringLiteral("Configure Publishers..."));
    EXPECT_EQ(withHints.bb_Ok->toolTip(), QStringLiteral("OK"));
    EXPECT_EQ(withHints.ActionList1(),
              (QList<QAction *>{withHints.act_OK, withHints.act_Cancel, withHints.act_Configure}));

    // A dialog that skips the base handler keeps empty hints.
    SampleDialog withoutHints(false);
    EXPECT_TRUE(withoutHints.act_OK->statusTip().isEmpty());
    EXPECT_TRUE(withoutHints.bb_Ok->toolTip().isEmpty());
    EXPECT_TRUE(withoutHints.bb_Cancel->toolTip().isEmpty());
}

TEST(BaseDialog, HoveringOkShowsItsHint)
{
    SampleDialog dialog(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QPoint centre = dialog.bb_Ok->rect().center();
    QHelpEvent help(QEvent::ToolTip, centre, dialog.bb_Ok->mapToGlobal(centre));
    QApplication::sendEvent(dialog.bb_Ok, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("OK"));
    QToolTip::hideText();
}

TEST(BaseDialog, ButtonsFollowTheirActions)
{
    SampleDialog dialog(true);
    EXPECT_EQ(dialog.bb_Ok->text(), QStringLiteral("&OK"));
    EXPECT_EQ(dialog.bb_Cancel->text(), QStringLiteral("&Cancel"));
    // As the publisher wizard does on its last page.
    dialog.act_OK->setText(QStringLiteral("&Finish"));
    dialog.act_OK->setEnabled(false);
    EXPECT_EQ(dialog.bb_Ok->text(), QStringLiteral("&Finish"));
    EXPECT_FALSE(dialog.bb_Ok->isEnabled());

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.size(), QSize(594, 400));
    EXPECT_EQ(dialog.pnl_Bottom->height(), 35);
    EXPECT_EQ(dialog.bb_Ok->size(), QSize(75, 25));
    EXPECT_GT(dialog.bb_Ok->x(), dialog.bb_Cancel->x());
    // Resized, OK stays at the right edge.
    const int margin = dialog.width() - dialog.bb_Ok->geometry().right();
    dialog.resize(800, 500);
    QApplication::processEvents();
    EXPECT_EQ(dialog.width() - dialog.bb_Ok->geometry().right(), margin);
    EXPECT_EQ(dialog.bb_Ok->nextInFocusChain(), dialog.bb_Cancel);
}

TEST(BaseDialog, NewDeleteDialogAddsButtonsAtTheLeft)
{
    Tfrm_PLR_X_BaseNewDeleteDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.bbNew->text(), QStringLiteral("New"));
    EXPECT_EQ(dialog.bbDelete->text(), QStringLiteral("Delete"));
    EXPECT_LT(dialog.bbNew->x(), dialog.bbDelete->x());
    EXPECT_LT(dialog.bbDelete->x(), dialog.bb_Cancel->x());
    EXPECT_LT(dialog.bbNew->x(), 20);
    EXPECT_FALSE(dialog.bbNew->autoDefault());
    EXPECT_FALSE(dialog.bbDelete->autoDefault());
}

TEST(AboutBox, TextsFromTheCompiledVersionAndTheExecutable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = dir.filePath(QStringLiteral("Pelora"));
    QFile f(exe);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2004, 7, 9), QTime(10, 0)), QFileDevice::FileModificationTime));
    f.close();
    const QLocale locale;
    const QString today = locale.toString(QDate::currentDate(), QLocale::ShortFormat);

    struct Row { const char *name; std::string product, file, exe; AboutTexts expected; };
    const Row rows[] = {
        {"both versions", "1.0.0.1", "1.0.0.7", exe.toStdString(),
         {"1.0.0.1", "1.0.0.7", locale.toString(QDate(2004, 7, 9), QLocale::ShortFormat)}},
        {"only the file version", "", "2.1.0.3", exe.toStdString(),
         {"2.1.0.3", "2.1.0.3", locale.toString(QDate(2004, 7, 9), QLocale::ShortFormat)}},
        {"unreadable executable", "1.0.0.1", "1.0.0.1", "/no/such/Pelora",
         {"1.0.0.1", "1.0.0.1", locale.toString(QDate(1899, 12, 30), QLocale::ShortFormat)}},
        {"no version at all", "", "", exe.toStdString(), {"1", "1.0.0.0", today}},
    };
    for (const Row &r : rows) {
        const AboutTexts t = AboutBoxTexts(r.product, r.file, r.exe);
        EXPECT_EQ(t.version, r.expected.version) << r.name;
        EXPECT_EQ(t.build, r.expected.build) << r.name;
        EXPECT_EQ(t.date, r.expected.date) << r.name;
    }
}

TEST(AboutBox, ShowsTheProjectVersionAndClosesOnOk)
{
    const std::string savedExe = AppExePath;
    AppExePath = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toStdString();
    whenDialogShows<Tfrm_AboutPelora>([](Tfrm_AboutPelora &box) {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("About Pelora"));
        EXPECT_EQ(box.Label_Version->text(), QStringLiteral(PELORA_VERSION_TEXT));
        EXPECT_EQ(box.Label_Build->text(), QStringLiteral(PELORA_VERSION_TEXT));
        const QDate built = QFileInfo(QString::fromStdString(AppExePath)).lastModified().date();
        EXPECT_EQ(box.Label_Date->text(), QLocale().toString(built, QLocale::ShortFormat));
        EXPECT_TRUE(box.Label5->text().contains(QStringLiteral("https://www.pelora.example")));
        EXPECT_EQ(box.size(), QSize(260, 183));
        QTest::mouseClick(box.bb_Ok, Qt::LeftButton);
    });
    ShowAboutBox();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    AppExePath = savedExe;
}

} // namespace

#include "dialogs_test.moc"
