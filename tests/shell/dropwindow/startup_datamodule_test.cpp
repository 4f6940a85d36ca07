/*
 * Checks that when a plain file sits where the Data folder must be made, creating the data module
 * returns null, shows exactly one error message naming Data and leaves no blog manager. After the
 * file is removed, the same call returns a module and shows no further message. App paths and
 * program settings are set up before the first call, and the settings are freed at the end.
 */
#include "foundation/AppPaths.h"
#include "foundation/ProgramSettings.h"
#include "shell/dropwindow/Startup.h"
#include "store_publishing/blog/BlogManager.h"
#include "store_publishing/DataModule.h"
#include "support/TempDir.h"
#include "support/TestMessages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(StartupDataModule, AFailureIsShownAndNoModuleComes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file where the Data folder belongs: the folder cannot be made.
    writeFileBytes(dir.filePath(QStringLiteral("Data")), "not a folder");
    const std::string exe = dir.path().toStdString() + "/Pelora";
    initAppPathsFrom(exe, {exe});
    createProgramSettings();
    TestMessages messages;
    EXPECT_EQ(createDataModule(), nullptr);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
    EXPECT_NE(messages.shown[0].text.find("Data"), std::string::npos) << messages.shown[0].text;
    EXPECT_EQ(blogManager(), nullptr);

    // The message count staying at one below shows that the successful retry adds no message of
    // its own.
    QFile::remove(dir.filePath(QStringLiteral("Data")));
    auto dm = createDataModule();
    EXPECT_NE(dm, nullptr);
    EXPECT_EQ(messages.shown.size(), 1u);
    dm.reset();
    freeProgramSettings();
}

} // namespace
