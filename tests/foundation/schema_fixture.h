#pragma once
// A database file in a fresh temporary folder with the process's id helper
// bound to it, and small query helpers for the foundation's database tests.
#include "foundation/IdGenerator.h"
#include "platform/database/SqliteDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

class SchemaDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<SqliteDatabase>(dbPath());
        idGenerator()->setDatabaseName("PLRDB");
        idGenerator()->setDatabase(m_db.get());
    }
    void TearDown() override { idGenerator()->setDatabase(nullptr); }

    QString dbPath() const { return m_dir.filePath(QStringLiteral("PLRDB.sqlite")); }
    SqliteDatabase &db() { return *m_db; }

    int64_t scalar(const std::string &sql)
    {
        SqliteStatement q(db(), sql);
        SqliteStatement::ResetGuard guard(q);
        EXPECT_TRUE(q.step()) << sql;
        return q.columnInt64(0);
    }
    std::string text(const std::string &sql)
    {
        SqliteStatement q(db(), sql);
        SqliteStatement::ResetGuard guard(q);
        EXPECT_TRUE(q.step()) << sql;
        return q.columnText(0);
    }
    // Every row of a one-column query, as text.
    std::vector<std::string> column(const std::string &sql)
    {
        SqliteStatement q(db(), sql);
        std::vector<std::string> out;
        while (q.step())
            out.push_back(q.columnText(0));
        return out;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<SqliteDatabase> m_db;
};
