/*
 * Tests the program settings: loading five keys from an INI file with their defaults, and writing
 * them back through the Configure dialog. Each test works on an INI file in its own temporary
 * folder. Tests that use the dialog register a driver with whenConfigureShows before calling
 * configureProgram, then check the values in memory and the exact bytes of the file. The fixture
 * collects crash reports in a list and frees the global settings after each test, so every test
 * starts with none.
 */
#include "foundation/ProgramSettings.h"
#include "foundation/ui/ConfigureDialog.h"
#include "platform/widgets/ErrorHandling.h"
#include "support/TempDir.h"
#include "support/NamedChild.h"
#include "support/TestMessages.h"
#include "dialogs_driver.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::string_literals;

// The driver is registered before configureProgram, the call that shows the dialog. The tests read
// configureProgram's result only after the driver has clicked OK or Cancel, or closed the dialog.
void whenConfigureShows(std::function<void(ConfigureDialog &)> drive)
{
    whenDialogShows<ConfigureDialog>(std::move(drive));
}

// Types text key by key; QTest's key clicks know only ASCII, so other
// characters go as key events that carry their text.
void typeInto(QLineEdit *box, const QString &text)
{
    // Select all and delete first, so the typed text replaces the loaded value (such as "Old
    // Name") instead of being added to it.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    for (QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(box, char(c.unicode()));
            continue;
        }
        // A key event with Qt::Key_unknown but with text still makes the line edit insert that
        // text, as with "é" or the arrow.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QApplication::sendEvent(box, &release);
    }
}

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Crash reports are stored instead of handled, so FailedWriteShowsAnErrorBox can assert
        // that a failed write caused none.
        setCrashReporter([this](const std::string &message, const std::string &) { m_crashes.push_back(message); });
    }
    void TearDown() override
    {
        // Freeing the global lets the next test's settings() build a new one from that test's own
        // file.
        freeProgramSettings();
        setCrashReporter(nullptr);
    }
    QString iniPath() const { return m_dir.filePath(QStringLiteral("Pelora.ini")); }
    std::string iniBytes() const { return toStd(readFileBytes(iniPath())); }
    void putIni(const std::string &text) { writeFileBytes(iniPath(), QByteArray::fromStdString(text)); }
    // The global is created on the first call and read from the file as it stands then. Tests
    // therefore call putIni before their first settings() call, or createProgramSettings directly
    // for another path.
    ProgramSettings &settings()
    {
        if (!programSettings())
            createProgramSettings(iniPath().toStdString());
        return *programSettings();
    }

    QTemporaryDir m_dir;
    // FailedWriteShowsAnErrorBox reads m_messages.shown to check the single error box.
    TestMessages m_messages;
    std::vector<std::string> m_crashes;
};

// Other sections of the main INI file, which the settings must leave alone.
const std::string kOtherSections = "; written by hand\r\n"
                                   "[Main]\r\n"
                                   "Left=10\r\n"
                                   "Top=20\r\n"
                                   "\r\n";

TEST_F(SettingsTest, LoadReadsTheFiveKeysWithTheirDefaults)
{
    struct Row
    {
        const char *name;
        std::string ini;
        int img;
        bool poweredBy;
        std::string smtp = {}, fromName = {}, fromEmail = {};
    };
    // Each row is loaded into a fresh ProgramSettings, and text fields a row omits default to
    // empty. Some cases: 256 & 0xff = 0 and 257 & 0xff = 1. Section and key names match in any
    // case. Quotes around a whole value are dropped, but quotes inside it stay. Windows-1252 bytes
    // come back unchanged.
    const Row rows[] = {
        {"empty file", "", 0, true},
        {"all keys",
         "[DragDrop]\r\nini_DD_ImgDropResponse=1\r\n[Editor]\r\nini_IncludePoweredBy=0\r\n"
         "[EMail]\r\nini_SMTP_Server=mail.example.com\r\nini_From_Name=Jane \"J\" Doe\r\nini_From_Email=\"jane@example.com\"\r\n",
         1, false, "mail.example.com", "Jane \"J\" Doe", "jane@example.com"},
        {"boolean 5 is true", "[Editor]\r\nini_IncludePoweredBy=5\r\n", 0, true},
        {"boolean abc is the default", "[Editor]\r\nini_IncludePoweredBy=abc\r\n", 0, true},
        {"only the low 8 bits: 256", "[DragDrop]\r\nini_DD_ImgDropResponse=256\r\n", 0, true},
        {"only the low 8 bits: 257", "[DragDrop]\r\nini_DD_ImgDropResponse=257\r\n", 1, true},
        {"other values are kept", "[dragdrop]\r\nINI_DD_IMGDROPRESPONSE=2\r\n", 2, true},
        {"not a number", "[DragDrop]\r\nini_DD_ImgDropResponse=x\r\n", 0, true},
        {"Windows-1252 text", "[EMail]\r\nini_From_Name=Ren\xE9 \x80\r\n", 0, true, "", "Ren\xE9 \x80"},
    };
    for (const Row &r : rows) {
        putIni(r.ini);
        ProgramSettings s(iniPath().toStdString());
        EXPECT_EQ(s.imgDropResponse, r.img) << r.name;
        EXPECT_EQ(s.includePoweredBy, r.poweredBy) << r.name;
        EXPECT_EQ(s.smtpServer, r.smtp) << r.name;
        EXPECT_EQ(s.fromName, r.fromName) << r.name;
        EXPECT_EQ(s.fromEmail, r.fromEmail) << r.name;
    }
}

TEST_F(SettingsTest, LoadingCreatesNoFile)
{
    ProgramSettings s(iniPath().toStdString());
    EXPECT_EQ(s.imgDropResponse, 0);
    EXPECT_TRUE(s.includePoweredBy);
    EXPECT_FALSE(QFileInfo::exists(iniPath()));
    // Even save(true) on freshly loaded values leaves no file behind.
    s.save(true);
    EXPECT_FALSE(QFileInfo::exists(iniPath()));
}

TEST_F(SettingsTest, OkWithoutChangesWritesAllFiveKeys)
{
    putIni(kOtherSections);
    whenConfigureShows([](ConfigureDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Configure"));
        EXPECT_EQ(namedChild<QTabWidget>(d, "pages")->currentWidget(), namedChild<QWidget>(d, "generalPage"));
        EXPECT_EQ(namedChild<QTabWidget>(d, "pages")->tabPosition(), QTabWidget::West);
        QTest::mouseClick(namedChild<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    // The second argument chooses the first page: 0 opens generalPage here, and 1 opens emailPage
    // in the next test. OK writes all five keys even when nothing changed. The new sections go
    // after the untouched ones, in the order DragDrop, Editor, EMail.
    EXPECT_TRUE(configureProgram(settings(), 0));
    EXPECT_EQ(iniBytes(), kOtherSections
                              + "[DragDrop]\r\nini_DD_ImgDropResponse=0\r\n"
                                "[Editor]\r\nini_IncludePoweredBy=1\r\n"
                                "[EMail]\r\nini_SMTP_Server=\r\nini_From_Name=\r\nini_From_Email=\r\n");
}

TEST_F(SettingsTest, TypedSettingsLandInTheirSections)
{
    putIni(kOtherSections + "[EMail]\r\nini_From_Name=Old Name\r\nKeep=me\r\n[Editor]\r\nini_IncludePoweredBy=1\r\n");
    whenConfigureShows([](ConfigureDialog &d) {
        EXPECT_EQ(namedChild<QTabWidget>(d, "pages")->currentWidget(), namedChild<QWidget>(d, "emailPage"));
        EXPECT_EQ(namedChild<QLineEdit>(d, "fromNameEdit")->text(), QStringLiteral("Old Name"));
        typeInto(namedChild<QLineEdit>(d, "smtpEdit"),
                 QStringLiteral(" smtp.example.com ")); // kept as typed, not trimmed
        typeInto(namedChild<QLineEdit>(d, "fromNameEdit"),
                 QStringLiteral("Ren\u00E9 \u2192")); // the arrow is not in the code page
        typeInto(namedChild<QLineEdit>(d, "fromEmailEdit"), QStringLiteral("rene@example.com"));
        // The General page's values count too, though the page was never shown.
        namedChild<QRadioButton>(d, "dropImageAsLinkButton")->setChecked(true);
        namedChild<QCheckBox>(d, "showPoweredByCheckBox")->setChecked(false);
        QTest::mouseClick(namedChild<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    // OK returns true and updates the settings object in memory as well as the file.
    ASSERT_TRUE(configureProgram(settings(), 1));
    EXPECT_EQ(settings().smtpServer, " smtp.example.com ");
    // The arrow U+2192 is 8594 in decimal and is stored as the entity &#8594;. The é becomes the
    // single byte E9.
    EXPECT_EQ(settings().fromName, "Ren\xE9 &#8594;");
    EXPECT_EQ(settings().imgDropResponse, 1);
    EXPECT_FALSE(settings().includePoweredBy);
    // The INI file trims values when they are read; what is written is the
    // text as typed.
    EXPECT_EQ(iniBytes(), kOtherSections
                              + "[EMail]\r\nini_From_Name=Ren\xE9 &#8594;\r\nKeep=me\r\n"
                                "ini_SMTP_Server= smtp.example.com \r\nini_From_Email=rene@example.com\r\n"
                                "[Editor]\r\nini_IncludePoweredBy=0\r\n"
                                "[DragDrop]\r\nini_DD_ImgDropResponse=1\r\n");
}

TEST_F(SettingsTest, UnknownImageChoiceOpensWithImgAndStoresZero)
{
    // The load test shows 2 is kept as it is in memory. The dialog treats it as the image choice,
    // and OK then stores 0.
    putIni("[DragDrop]\r\nini_DD_ImgDropResponse=2\r\n");
    whenConfigureShows([](ConfigureDialog &d) {
        EXPECT_TRUE(namedChild<QRadioButton>(d, "dropImageAsImageButton")->isChecked());
        EXPECT_FALSE(namedChild<QRadioButton>(d, "dropImageAsLinkButton")->isChecked());
        QTest::mouseClick(namedChild<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    ASSERT_TRUE(configureProgram(settings(), 0));
    EXPECT_EQ(settings().imgDropResponse, 0);
    EXPECT_NE(iniBytes().find("[DragDrop]\r\nini_DD_ImgDropResponse=0\r\n"), std::string::npos);
}

TEST_F(SettingsTest, CancelChangesNothing)
{
    const std::string before = kOtherSections + "[EMail]\r\nini_SMTP_Server=old.example.com\r\n";
    putIni(before);
    whenConfigureShows([](ConfigureDialog &d) {
        typeInto(namedChild<QLineEdit>(d, "smtpEdit"), QStringLiteral("new.example.com"));
        typeInto(namedChild<QLineEdit>(d, "fromNameEdit"), QStringLiteral("x"));
        typeInto(namedChild<QLineEdit>(d, "fromEmailEdit"), QStringLiteral("y"));
        namedChild<QRadioButton>(d, "dropImageAsLinkButton")->setChecked(true);
        namedChild<QCheckBox>(d, "showPoweredByCheckBox")->setChecked(false);
        QTest::mouseClick(namedChild<QPushButton>(d, "cancelButton"), Qt::LeftButton);
    });
    // Cancel returns false and leaves both the settings in memory and the file bytes untouched,
    // whatever was changed in the controls.
    EXPECT_FALSE(configureProgram(settings(), 1));
    EXPECT_EQ(settings().smtpServer, "old.example.com");
    EXPECT_EQ(settings().fromName, "");
    EXPECT_EQ(settings().imgDropResponse, 0);
    EXPECT_TRUE(settings().includePoweredBy);
    EXPECT_EQ(iniBytes(), before);
}

TEST_F(SettingsTest, EnterInATextBoxDoesNotPressOk)
{
    putIni(kOtherSections);
    whenConfigureShows([](ConfigureDialog &d) {
        namedChild<QLineEdit>(d, "smtpEdit")->setFocus();
        typeInto(namedChild<QLineEdit>(d, "smtpEdit"), QStringLiteral("typed"));
        // Neither Return nor Escape in a text box closes the dialog. Closing the window afterwards
        // counts as a cancel: false, and the file is unchanged.
        QTest::keyClick(namedChild<QLineEdit>(d, "smtpEdit"), Qt::Key_Return);
        QTest::keyClick(namedChild<QLineEdit>(d, "smtpEdit"), Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
        d.close(); // closing the window is not OK
    });
    EXPECT_FALSE(configureProgram(settings(), 1));
    EXPECT_EQ(iniBytes(), kOtherSections);
}

TEST_F(SettingsTest, PastedLineBreaksDoNotInjectLines)
{
    putIni(kOtherSections);
    whenConfigureShows([](ConfigureDialog &d) {
        QApplication::clipboard()->setText(QStringLiteral("mail.example.com\r\n[Main]\r\nLeft=999"));
        namedChild<QLineEdit>(d, "smtpEdit")->setFocus();
        // Line breaks are removed from pasted text and from text set directly. Each value
        // therefore stays on a single key line, and the injected text becomes part of the value.
        QTest::keyClick(namedChild<QLineEdit>(d, "smtpEdit"), Qt::Key_V, Qt::ControlModifier);
        namedChild<QLineEdit>(d, "fromNameEdit")->setText(QStringLiteral("Jane\nini_From_Email=evil@example.com"));
        QTest::mouseClick(namedChild<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    ASSERT_TRUE(configureProgram(settings(), 1));
    EXPECT_EQ(iniBytes(), kOtherSections
                              + "[DragDrop]\r\nini_DD_ImgDropResponse=0\r\n"
                                "[Editor]\r\nini_IncludePoweredBy=1\r\n"
                                "[EMail]\r\nini_SMTP_Server=mail.example.com[Main]Left=999\r\n"
                                "ini_From_Name=Janeini_From_Email=evil@example.com\r\nini_From_Email=\r\n");
    // Read back, the file has only the keys the dialog wrote.
    ProgramSettings reread(iniPath().toStdString());
    // The only real ini_From_Email line is the empty one. The injected "ini_From_Email=" text is
    // read as part of the From_Name value.
    EXPECT_EQ(reread.fromEmail, "");
}

TEST_F(SettingsTest, FailedWriteShowsAnErrorBox)
{
    // The folder does not exist, so saving to this path fails.
    createProgramSettings(m_dir.filePath(QStringLiteral("missing-folder/Pelora.ini")).toStdString());
    whenConfigureShows([](ConfigureDialog &d) {
        typeInto(namedChild<QLineEdit>(d, "smtpEdit"), QStringLiteral("mail.example.com"));
        QTest::mouseClick(namedChild<QPushButton>(d, "okButton"), Qt::LeftButton);
    });
    // The settings dialog runs from a command, inside the error guard.
    bool result = false;
    // The failed write reaches the user as one error box, not as a crash report. configureProgram
    // still returns true, because OK was pressed.
    guarded([&] { result = configureProgram(*programSettings(), 1); });
    EXPECT_TRUE(result);
    EXPECT_TRUE(m_crashes.empty());
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Error);
    // rfind(prefix, 0) == 0 checks that the message starts with this text; the path after it
    // depends on the folder.
    EXPECT_EQ(m_messages.shown[0].text.rfind("The settings could not be saved.\r\n\r\nCannot write ", 0), 0u)
        << m_messages.shown[0].text;
    // The typed value stays in memory even though the file could not be written.
    EXPECT_EQ(programSettings()->smtpServer, "mail.example.com"); // in effect for this process
}

TEST_F(SettingsTest, TheGlobalFollowsItsFile)
{
    putIni("[EMail]\r\nini_SMTP_Server=first\r\n");
    createProgramSettings(iniPath().toStdString());
    EXPECT_EQ(programSettings()->smtpServer, "first");
    EXPECT_EQ(programSettings()->iniFileName(), iniPath().toStdString());
    // Another process writes the file; Load picks the change up.
    putIni("[EMail]\r\nini_SMTP_Server=second\r\n");
    // The file is read only when the settings are created or load() is called, so the change on
    // disk shows only after that call.
    EXPECT_EQ(programSettings()->smtpServer, "first");
    programSettings()->load();
    EXPECT_EQ(programSettings()->smtpServer, "second");
    freeProgramSettings();
    // After freeProgramSettings the global is empty, which is what lets settings() create a new
    // one.
    EXPECT_EQ(programSettings(), nullptr);
}

} // namespace
