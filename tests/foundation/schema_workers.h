#pragma once
// Helper processes for the tests of concurrent access (AUTONUM_WORKER is the
// path of autonum_worker).
#include <QProcess>

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

// autonum_worker processes started together: each opens the database, says
// "ready", and draws its ids when told to go.
class Workers
{
public:
    void start(const QString &db, int count, bool schema = false)
    {
        auto p = std::make_unique<QProcess>();
        QStringList args{db, QString::number(count)};
        if (schema)
            args << QStringLiteral("--schema");
        p->start(QStringLiteral(AUTONUM_WORKER), args);
        ASSERT_TRUE(p->waitForStarted(10000));
        m_processes.push_back(std::move(p));
    }
    // Waits until every worker is ready, then lets them all go at once.
    void go()
    {
        for (auto &p : m_processes) {
            while (!p->canReadLine())
                ASSERT_TRUE(p->waitForReadyRead(60000)) << p->readAllStandardError().toStdString();
            ASSERT_EQ(p->readLine(), "ready\n");
        }
        // QProcess writes only from inside its wait functions: push each
        // "go" out now, or the second worker would start when the first ends.
        for (auto &p : m_processes) {
            p->write("go\n");
            ASSERT_TRUE(p->waitForBytesWritten(10000));
        }
        for (auto &p : m_processes)
            p->closeWriteChannel();
    }
    // The ids every worker printed, in the order each drew them.
    std::vector<std::vector<int64_t>> finish()
    {
        std::vector<std::vector<int64_t>> ids;
        for (auto &p : m_processes) {
            EXPECT_TRUE(p->waitForFinished(120000));
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
            std::vector<int64_t> mine;
            for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
                if (!line.isEmpty())
                    mine.push_back(line.toLongLong());
            }
            ids.push_back(std::move(mine));
        }
        return ids;
    }
    ~Workers()
    {
        for (auto &p : m_processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};
