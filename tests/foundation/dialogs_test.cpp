/*
 * Tests the base dialog, its New/Delete variant and the about box by running real modal loops.
 * whenDialogShows schedules a callback that runs once a dialog of the given type is the active
 * modal widget, and exec() returns whatever code that callback brings about: 1 for OK, 2 for
 * Cancel, 0 for closing the window. SampleDialog is built the way the program's dialogs are: a
 * text box in the client area and one action of its own. Buttons and labels are found by object
 * name with namedChild.
 */
#include "foundation/AppPaths.h"
#include "foundation/ui/AboutBox.h"
#include "foundation/ui/BaseDialog.h"
#include "support/NamedChild.h"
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
class SampleDialog : public BaseDialog
{
    Q_OBJECT
public:
    // runBaseHandler decides whether fillMissingHints runs, so the same dialog can be compared
    // with and without the hints it fills in.
    explicit SampleDialog(bool runBaseHandler)
    {
        auto *layout = new QVBoxLayout(clientArea());
        edit = new QLineEdit(clientArea());
        layout->addWidget(edit);
        // The slot does nothing; only the caption and the action's place in the action list are
        // checked.
        configureAction = addDialogAction("configurePublishersAction", "&Configure Publishers...", [] {});
        if (runBaseHandler)
            fillMissingHints();
    }
    using BaseDialog::cancel;
    using BaseDialog::confirm;

    QLineEdit *edit = nullptr;
    QAction *configureAction = nullptr;
};

// The driver is scheduled before exec(), because exec() does not return until the modal loop ends;
// the timer then fires inside that loop.
int runModal(BaseDialog &dialog, std::function<void(SampleDialog &)> drive)
{
    whenDialogShows<SampleDialog>(std::move(drive));
    return dialog.exec();
}

TEST(BaseDialog, OkAndCancelEndTheModalLoop)
{
    struct Row
    {
        const char *name;
        std::function<void(SampleDialog &)> drive;
        int result;
    };
    const Row rows[] = {
        {"OK button",
         [](SampleDialog &d) { QTest::mouseClick(namedChild<QPushButton>(d, "okButton"), Qt::LeftButton); }, 1},
        {"Cancel button",
         [](SampleDialog &d) { QTest::mouseClick(namedChild<QPushButton>(d, "cancelButton"), Qt::LeftButton); }, 2},
        {"OK action", [](SampleDialog &d) { d.okAction()->trigger(); }, 1},
        {"closing the window", [](SampleDialog &d) { d.close(); }, 0},
        {"Enter in a text box, then Cancel",
         [](SampleDialog &d) {
             // Without setOkIsDefault or setCancelOnEscape, Return, Enter and Escape in the text
             // box do not close the dialog; only the click on Cancel ends it, with 2.
             d.edit->setFocus();
             QTest::keyClick(d.edit, Qt::Key_Return);
             QTest::keyClick(d.edit, Qt::Key_Enter);
             QTest::keyClick(&d, Qt::Key_Escape); // not marked: nothing
             EXPECT_TRUE(d.isVisible());
             QTest::mouseClick(namedChild<QPushButton>(d, "cancelButton"), Qt::LeftButton);
         },
         2},
        {"Enter on the focused OK button",
         [](SampleDialog &d) {
             namedChild<QPushButton>(d, "okButton")->setFocus();
             // Return on the focused OK button does not press it; Space does, giving 1.
             QTest::keyClick(namedChild<QPushButton>(d, "okButton"), Qt::Key_Return);
             EXPECT_TRUE(d.isVisible());
             QTest::keyClick(namedChild<QPushButton>(d, "okButton"), Qt::Key_Space);
         },
         1},
    };
    for (const Row &r : rows) {
        // Each row gets a new dialog, so one row's result cannot carry over into the next.
        SampleDialog dialog(true);
        EXPECT_EQ(runModal(dialog, r.drive), r.result) << r.name;
    }
}

TEST(BaseDialog, MarkedButtonsAnswerEnterAndEscape)
{
    SampleDialog enter(true);
    // setOkIsDefault lets Return in the text box confirm with 1; setCancelOnEscape lets Escape
    // cancel with 2.
    enter.setOkIsDefault(true);
    EXPECT_EQ(runModal(enter,
                       [](SampleDialog &d) {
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
    // The hints are the caption with its "&" removed; the ellipsis of "Configure Publishers..."
    // stays. The OK button gets the same tool tip as its action.
    EXPECT_EQ(withHints.okAction()->toolTip(), QStringLiteral("OK"));
    EXPECT_EQ(withHints.okAction()->statusTip(), QStringLiteral("OK"));
    EXPECT_EQ(withHints.cancelAction()->statusTip(), QStringLiteral("Cancel"));
    EXPECT_EQ(withHints.configureAction->toolTip(), QStringLiteral("Configure Publishers..."));
    EXPECT_EQ(withHints.configureAction->statusTip(), QStringLiteral("Configure Publishers..."));
    EXPECT_EQ(namedChild<QPushButton>(withHints, "okButton")->toolTip(), QStringLiteral("OK"));
    // OK and Cancel come first, then the dialog's own actions in the order they were added.
    EXPECT_EQ(withHints.actionList(),
              (QList<QAction *>{withHints.okAction(), withHints.cancelAction(), withHints.configureAction}));

    // A dialog that skips the base handler keeps empty hints.
    SampleDialog withoutHints(false);
    EXPECT_TRUE(withoutHints.okAction()->statusTip().isEmpty());
    EXPECT_TRUE(namedChild<QPushButton>(withoutHints, "okButton")->toolTip().isEmpty());
    EXPECT_TRUE(namedChild<QPushButton>(withoutHints, "cancelButton")->toolTip().isEmpty());
}

TEST(BaseDialog, HoveringOkShowsItsHint)
{
    SampleDialog dialog(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QPoint centre = namedChild<QPushButton>(dialog, "okButton")->rect().center();
    // A tool-tip help event at the centre of the button, with its global position from
    // mapToGlobal, makes the button show its hint.
    QHelpEvent help(QEvent::ToolTip, centre, namedChild<QPushButton>(dialog, "okButton")->mapToGlobal(centre));
    QApplication::sendEvent(namedChild<QPushButton>(dialog, "okButton"), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("OK"));
    // Hides the tip so it cannot still be showing in a later test.
    QToolTip::hideText();
}

TEST(BaseDialog, ButtonsFollowTheirActions)
{
    SampleDialog dialog(true);
    EXPECT_EQ(namedChild<QPushButton>(dialog, "okButton")->text(), QStringLiteral("&OK"));
    EXPECT_EQ(namedChild<QPushButton>(dialog, "cancelButton")->text(), QStringLiteral("&Cancel"));
    // As the publisher wizard does on its last page.
    dialog.okAction()->setText(QStringLiteral("&Finish"));
    // The button follows its action's text and enabled state at once, without the event loop
    // running.
    dialog.okAction()->setEnabled(false);
    EXPECT_EQ(namedChild<QPushButton>(dialog, "okButton")->text(), QStringLiteral("&Finish"));
    EXPECT_FALSE(namedChild<QPushButton>(dialog, "okButton")->isEnabled());

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Fixed sizes: the dialog 594 by 400, the button panel 35 high, each button 75 by 25, and OK
    // to the right of Cancel.
    EXPECT_EQ(dialog.size(), QSize(594, 400));
    EXPECT_EQ(namedChild<QWidget>(dialog, "buttonPanel")->height(), 35);
    EXPECT_EQ(namedChild<QPushButton>(dialog, "okButton")->size(), QSize(75, 25));
    EXPECT_GT(namedChild<QPushButton>(dialog, "okButton")->x(), namedChild<QPushButton>(dialog, "cancelButton")->x());
    // Resized, OK stays at the right edge.
    const int margin = dialog.width() - namedChild<QPushButton>(dialog, "okButton")->geometry().right();
    dialog.resize(800, 500);
    QApplication::processEvents();
    EXPECT_EQ(dialog.width() - namedChild<QPushButton>(dialog, "okButton")->geometry().right(), margin);
    // Tab moves from OK to Cancel.
    EXPECT_EQ(namedChild<QPushButton>(dialog, "okButton")->nextInFocusChain(),
              namedChild<QPushButton>(dialog, "cancelButton"));
}

TEST(BaseDialog, NewDeleteDialogAddsButtonsAtTheLeft)
{
    NewDeleteDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(namedChild<QPushButton>(dialog, "newButton")->text(), QStringLiteral("New"));
    EXPECT_EQ(namedChild<QPushButton>(dialog, "deleteButton")->text(), QStringLiteral("Delete"));
    EXPECT_LT(namedChild<QPushButton>(dialog, "newButton")->x(), namedChild<QPushButton>(dialog, "deleteButton")->x());
    EXPECT_LT(namedChild<QPushButton>(dialog, "deleteButton")->x(),
              namedChild<QPushButton>(dialog, "cancelButton")->x());
    // New sits within 20 pixels of the left edge. Neither New nor Delete is auto-default, so
    // Return on them does not press them.
    EXPECT_LT(namedChild<QPushButton>(dialog, "newButton")->x(), 20);
    EXPECT_FALSE(namedChild<QPushButton>(dialog, "newButton")->autoDefault());
    EXPECT_FALSE(namedChild<QPushButton>(dialog, "deleteButton")->autoDefault());
}

TEST(AboutBox, TextsFromTheCompiledVersionAndTheExecutable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = dir.filePath(QStringLiteral("Pelora"));
    // The file is created empty and then reopened for read and write, because setFileTime works
    // only on an open file.
    QFile f(exe);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2004, 7, 9), QTime(10, 0)), QFileDevice::FileModificationTime));
    f.close();
    const QLocale locale;
    const QString today = locale.toString(QDate::currentDate(), QLocale::ShortFormat);

    struct Row
    {
        const char *name;
        std::string product, file, exe;
        AboutTexts expected;
    };
    const Row rows[] = {
        {"both versions",
         "1.0.0.1",
         "1.0.0.7",
         exe.toStdString(),
         {"1.0.0.1", "1.0.0.7", locale.toString(QDate(2004, 7, 9), QLocale::ShortFormat)}},
        {"only the file version",
         "",
         "2.1.0.3",
         exe.toStdString(),
         {"2.1.0.3", "2.1.0.3", locale.toString(QDate(2004, 7, 9), QLocale::ShortFormat)}},
        {"unreadable executable",
         "1.0.0.1",
         "1.0.0.1",
         "/no/such/Pelora",
         {"1.0.0.1", "1.0.0.1", locale.toString(QDate(1899, 12, 30), QLocale::ShortFormat)}},
        {"no version at all", "", "", exe.toStdString(), {"1", "1.0.0.0", today}},
    };
    for (const Row &r : rows) {
        const AboutTexts t = aboutBoxTexts(r.product, r.file, r.exe);
        EXPECT_EQ(t.version, r.expected.version) << r.name;
        EXPECT_EQ(t.build, r.expected.build) << r.name;
        EXPECT_EQ(t.date, r.expected.date) << r.name;
    }
}

TEST(AboutBox, ShowsTheProjectVersionAndClosesOnOk)
{
    // The about box reads the executable path, which is process-wide, so the path is saved here
    // and restored at the end.
    const std::string savedExe = appExePath();
    // The resolved target of /proc/self/exe is the test binary, whose modification date the date
    // label must show.
    initAppPathsFrom(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toStdString(), {});
    whenDialogShows<AboutBox>([](AboutBox &box) {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("About Pelora"));
        // The version and build labels both show the version text the program was compiled with.
        EXPECT_EQ(namedChild<QLabel>(box, "versionLabel")->text(), QStringLiteral(PELORA_VERSION_TEXT));
        EXPECT_EQ(namedChild<QLabel>(box, "buildLabel")->text(), QStringLiteral(PELORA_VERSION_TEXT));
        const QDate built = QFileInfo(QString::fromStdString(appExePath())).lastModified().date();
        EXPECT_EQ(namedChild<QLabel>(box, "dateLabel")->text(), QLocale().toString(built, QLocale::ShortFormat));
        EXPECT_TRUE(namedChild<QLabel>(box, "siteLink")->text().contains(QStringLiteral("https://www.pelora.example")));
        EXPECT_EQ(box.size(), QSize(260, 183));
        // Clicking OK ends the modal loop, so showAboutBox returns and no modal widget remains.
        QTest::mouseClick(namedChild<QPushButton>(box, "okButton"), Qt::LeftButton);
    });
    showAboutBox();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    initAppPathsFrom(savedExe, {});
}

} // namespace

#include "dialogs_test.moc"
