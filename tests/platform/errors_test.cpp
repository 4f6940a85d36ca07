#include "platform/ErrorHandling.h"
#include "platform/editing/EngineCheck.h"

#include <QTimer>

#include <gtest/gtest.h>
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
        setCrashReporter({});
        setExceptionHook({});
    }
    std::vector<std::string> hooked, crashes;
};

TEST_F(ErrorHandlingTest, HookTakesItsOwnAndTheRestIsACrashReport)
{
    guarded([] { throw BlogLikeError("denied"); });
    guarded([] { throw std::logic_error("broken"); });
    guarded([] { throw 42; });
    guarded([] {});
    EXPECT_EQ(hooked, std::vector<std::string>{"denied"});
    EXPECT_EQ(crashes, (std::vector<std::string>{"broken", "Unknown exception"}));
}

TEST_F(ErrorHandlingTest, NotifyIsTheBackstopForSlots)
{
    QObject target;
    QTimer::singleShot(0, &target, [] { throw std::runtime_error("from a timer"); });
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(crashes, std::vector<std::string>{"from a timer"});
}

TEST(EngineCheck, MissingHelperProcessIsReported)
{
    EXPECT_TRUE(EditingEngineAvailable()) << "the test machine has the engine installed";
    qputenv("QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess");
    QString problem;
    EXPECT_FALSE(EditingEngineAvailable(&problem));
    EXPECT_EQ(problem, QStringLiteral("/nonexistent/QtWebEngineProcess"));
    qunsetenv("QTWEBENGINEPROCESS_PATH");
}

} // namespace
