#pragma once
// Posts of the real WordPress blog written and inspected by an independent
// client (Python's xmlrpc.client, wordpress_posts.py), for the end-to-end
// tests of the editor window. The posts it made are deleted for good when it
// goes.
#include "support/Peers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

class WordPressPosts
{
public:
    explicit WordPressPosts(const WordPressPeer &wp)
        : m_wp(wp)
    {}
    ~WordPressPosts()
    {
        if (!m_made.isEmpty())
            run(QStringList{QStringLiteral("purge")} + credentials() + m_made);
    }
    WordPressPosts(const WordPressPosts &) = delete;
    WordPressPosts &operator=(const WordPressPosts &) = delete;

    // Publishes a post, in `category` (made when the blog lacks it) with the
    // tags `keywords`; answers its id.
    std::string newPost(const QString &title, const QString &description, const QString &category = {},
                        const QString &keywords = {})
    {
        const QString id = run(QStringList{QStringLiteral("new")} + credentials()
                               + QStringList{title, description, category, keywords})
                               .value(QStringLiteral("postid"))
                               .toString();
        m_made << id;
        return id.toStdString();
    }
    // {"status": ..., "title": ...} as the blog has them, or {"status": "gone"}.
    QJsonObject status(const std::string &id)
    {
        return run(QStringList{QStringLiteral("status")} + credentials() + QStringList{QString::fromStdString(id)});
    }
    void purge(const std::string &id)
    {
        run(QStringList{QStringLiteral("purge")} + credentials() + QStringList{QString::fromStdString(id)});
    }

private:
    QStringList credentials() const { return {m_wp.xmlrpc, m_wp.user, m_wp.password}; }
    QJsonObject run(const QStringList &args)
    {
        int status = -1;
        const QByteArray out = runCommand(QStringLiteral("python3"),
                                          QStringList{QStringLiteral(PELORA_TESTS_DIR "/shell/wordpress_posts.py")}
                                              + args,
                                          &status, 60000);
        EXPECT_EQ(status, 0) << out.toStdString();
        return QJsonDocument::fromJson(out).object();
    }

    WordPressPeer m_wp;
    QStringList m_made;
};
