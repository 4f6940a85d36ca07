// Runs GoogleTest inside an off-screen QApplication, so that tests of widgets,
// timers and the wait cursor have an application object.
#include "platform/widgets/ErrorHandling.h"
#ifdef PELORA_WITH_ENGINE
#include "platform/editing/HtmlEditor.h"
#endif

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A skipped test fails: a prerequisite that is missing (a tool, a dictionary,
// a peer) must never let a run look green. GoogleTest skips every test of a
// suite whose SetUpTestSuite failed; this printer reports those as failures
// and keeps CTest from taking them for "Skipped".
class SkipIsFailurePrinter : public ::testing::EmptyTestEventListener
{
public:
    explicit SkipIsFailurePrinter(::testing::TestEventListener *inner)
        : m_inner(inner)
    {}
    ~SkipIsFailurePrinter() override { delete m_inner; }

    int skipped() const { return m_skipped; }

    void OnTestProgramStart(const ::testing::UnitTest &u) override { m_inner->OnTestProgramStart(u); }
    void OnTestIterationStart(const ::testing::UnitTest &u, int i) override { m_inner->OnTestIterationStart(u, i); }
    void OnEnvironmentsSetUpStart(const ::testing::UnitTest &u) override { m_inner->OnEnvironmentsSetUpStart(u); }
    void OnEnvironmentsSetUpEnd(const ::testing::UnitTest &u) override { m_inner->OnEnvironmentsSetUpEnd(u); }
    void OnTestSuiteStart(const ::testing::TestSuite &t) override { m_inner->OnTestSuiteStart(t); }
    void OnTestStart(const ::testing::TestInfo &t) override { m_inner->OnTestStart(t); }
    void OnTestPartResult(const ::testing::TestPartResult &r) override { m_inner->OnTestPartResult(r); }
    void OnTestEnd(const ::testing::TestInfo &t) override
    {
        if (t.result()->Skipped()) {
            ++m_skipped;
            std::printf("[  FAILED  ] %s.%s was not run (a missing prerequisite fails the test)\n", t.test_suite_name(),
                        t.name());
            std::fflush(stdout);
            return;
        }
        m_inner->OnTestEnd(t);
    }
    void OnTestSuiteEnd(const ::testing::TestSuite &t) override { m_inner->OnTestSuiteEnd(t); }
    void OnEnvironmentsTearDownStart(const ::testing::UnitTest &u) override { m_inner->OnEnvironmentsTearDownStart(u); }
    void OnEnvironmentsTearDownEnd(const ::testing::UnitTest &u) override { m_inner->OnEnvironmentsTearDownEnd(u); }
    void OnTestIterationEnd(const ::testing::UnitTest &u, int i) override
    {
        if (m_skipped == 0) {
            m_inner->OnTestIterationEnd(u, i);
            return;
        }
        for (int k = 0; k < u.total_test_suite_count(); ++k) {
            const ::testing::TestSuite *suite = u.GetTestSuite(k);
            const ::testing::TestResult &adHoc = suite->ad_hoc_test_result();
            for (int p = 0; p < adHoc.total_part_count(); ++p)
                if (adHoc.GetTestPartResult(p).failed())
                    std::printf("%s:%d: Failure in %s's set-up\n%s\n",
                                adHoc.GetTestPartResult(p).file_name() ? adHoc.GetTestPartResult(p).file_name() : "?",
                                adHoc.GetTestPartResult(p).line_number(), suite->name(),
                                adHoc.GetTestPartResult(p).message());
        }
        std::printf("[  FAILED  ] %d test(s) not run\n", m_skipped);
        std::fflush(stdout);
    }
    void OnTestProgramEnd(const ::testing::UnitTest &u) override { m_inner->OnTestProgramEnd(u); }

private:
    ::testing::TestEventListener *m_inner;
    int m_skipped = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Qt wants a private runtime folder; CI runs without a login session.
        const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/pelora-runtime-" + QByteArray::number(::getuid());
        ::mkdir(dir.constData(), 0700);
        ::chmod(dir.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", dir);
    }
    ::testing::InitGoogleTest(&argc, argv);
#ifdef PELORA_WITH_ENGINE
    // The editing component's document scheme must exist before the engine starts.
    registerEditingScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
    PeloraApplication app(argc, argv);
    ::testing::TestEventListeners &listeners = ::testing::UnitTest::GetInstance()->listeners();
    auto *printer = new SkipIsFailurePrinter(listeners.Release(listeners.default_result_printer()));
    listeners.Append(printer);
    const int status = RUN_ALL_TESTS();
    return status != 0 || printer->skipped() > 0 ? 1 : 0;
}
