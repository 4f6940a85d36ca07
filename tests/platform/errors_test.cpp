/*
 * Tests of guarded() and its two callbacks. Each test installs a crash reporter and an exception
 * hook, runs throwing lambdas through guarded() or through the Qt event loop, and checks which
 * list each exception reached. The fixture's hook claims only BlogLikeError. Anything it declines
 * reaches the crash reporter, or an error box when it is an ordinary failure. TearDown clears both
 * callbacks, because the lambdas capture the fixture.
 */
#include "platform/widgets/ErrorHandling.h"
#include "platform/database/SqliteDatabase.h"
#include "support/TestMessages.h"
#include "platform/system/EngineCheck.h"

#include <QTimer>

#include <gtest/gtest.h>
#include <filesystem>
#include <sqlite3.h>
#include <stdexcept>

namespace {

struct BlogLikeError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class ErrorHandlingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setCrashReporter([this](const std::string &message, const std::string &) { crashes.push_back(message); });
        // An exception_ptr can only be inspected by type by rethrowing it. Returning true marks
        // the exception as handled; returning false passes it on to the crash reporter, as the
        // first test's split between hooked and crashes shows.
        setExceptionHook([this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const BlogLikeError &x) {
                hooked.push_back(x.what());
                return true;
            } catch (...) {
                return false;
            }
        });
    }
    void TearDown() override
    {
        // Reset while the fixture still exists, since both callbacks capture this and push into
        // its vectors.
        setCrashReporter({});
        setExceptionHook({});
    }
    std::vector<std::string> hooked, crashes;
};

TEST_F(ErrorHandlingTest, HookTakesItsOwnAndTheRestIsACrashReport)
{
    guarded([] { throw BlogLikeError("denied"); });
    guarded([] { throw std::logic_error("broken"); });
    // A thrown int has no what(), so it is reported as "Unknown exception".
    guarded([] { throw 42; });
    // A call that does not throw adds to neither list.
    guarded([] {});
    EXPECT_EQ(hooked, std::vector<std::string>{"denied"});
    EXPECT_EQ(crashes, (std::vector<std::string>{"broken", "Unknown exception"}));
}

TEST_F(ErrorHandlingTest, OrdinaryFailuresGetAnErrorBoxAndFaultsTheCrashReport)
{
    TestMessages messages;
    std::vector<std::string> types;
    // Replaces the fixture's reporter so that the type name is recorded too; TearDown still clears
    // it.
    setCrashReporter([&](const std::string &message, const std::string &type) {
        crashes.push_back(message);
        types.push_back(type);
    });
    // These five are failures of the environment: a missing folder, a busy, moved or full
    // database, and no space on the device. Each becomes one Error message, which gives the 5
    // shown, and none becomes a crash report.
    guarded([] { throw OrdinaryError("Unable to write /x/a.htm: No such file or directory"); });
    guarded([] { throw SqliteError("database is locked", SQLITE_BUSY); });
    guarded([] { throw SqliteError("attempt to write a readonly database", SQLITE_READONLY_DBMOVED); });
    guarded([] { throw SqliteError("database or disk is full", SQLITE_FULL); });
    guarded(
        [] { throw std::filesystem::filesystem_error("copy", std::make_error_code(std::errc::no_space_on_device)); });
    // Faults of the program itself still reach the crash report, named readably.
    guarded([] { throw SqliteError("near \"SELEC\": syntax error", SQLITE_ERROR); });
    guarded([] { throw std::logic_error("broken"); });
    guarded([] { throw 42; });
    ASSERT_EQ(messages.shown.size(), 5u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(messages.shown[0].text, "Unable to write /x/a.htm: No such file or directory");
    EXPECT_EQ(messages.shown[1].text, "database is locked");
    EXPECT_EQ(crashes, (std::vector<std::string>{"near \"SELEC\": syntax error", "broken", "Unknown exception"}));
    // "int" is the type of the thrown 42.
    EXPECT_EQ(types, (std::vector<std::string>{"SqliteError", "std::logic_error", "int"}));
}

TEST_F(ErrorHandlingTest, NotifyIsTheBackstopForSlots)
{
    QObject target;
    // The throwing lambda runs during event delivery, not inside guarded(), so only the
    // application's notify override can catch it.
    QTimer::singleShot(0, &target, [] { throw std::runtime_error("from a timer"); });
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(crashes, std::vector<std::string>{"from a timer"});
}

TEST(EngineCheck, MissingHelperProcessIsReported)
{
    EXPECT_TRUE(editingEngineAvailable()) << "the test machine has the engine installed";
    // Pointing the helper path at a file that is not there makes the check fail and report that
    // path as its problem.
    qputenv("QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess");
    QString problem;
    EXPECT_FALSE(editingEngineAvailable(&problem));
    EXPECT_EQ(problem, QStringLiteral("/nonexistent/QtWebEngineProcess"));
    // EXPECT failures do not return early, so the variable is unset even when a check above fails,
    // and later tests see the real helper.
    qunsetenv("QTWEBENGINEPROCESS_PATH");
}

} // namespace
