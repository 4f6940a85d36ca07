// Real calls through RpcCaller to the WordPress blog of ../shared/peers.
// WordPress answers faults with HTTP 200, sends no Content-Length (the body
// ends when the connection closes) and sends ids as <int> from some methods
// and as <string> from others.
#include "RpcDump.h"
#include "platform/text/Cp1252.h"
#include "store_publishing/xmlrpc/XmlRpcClient.h"
#include "support/Peers.h"
#include "support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::unique_ptr<RpcCaller> blogCaller(const WordPressPeer &peer)
{
    const QUrl url(peer.xmlrpc);
    auto caller = std::make_unique<RpcCaller>();
    caller->userAgent = "Pelora";
    caller->host = url.host().toStdString();
    caller->port = url.port(80);
    caller->endPoint = url.path().toStdString();
    return caller;
}

RpcFunctionPtr loginCall(const char *method, const WordPressPeer &peer, const std::string &password)
{
    auto call = std::make_shared<RpcFunction>();
    call->setMethodName(method);
    call->addString("0123456789ABCDEF");
    call->addString(peer.user.toStdString());
    call->addString(password);
    return call;
}

class RpcWordPress : public ::testing::Test
{
protected:
    void SetUp() override
    {
        peer = wordPressPeer();
        ASSERT_TRUE(peer.ok) << "the WordPress peer did not start";
    }
    WordPressPeer peer;

    // metaWeblog.newPost of a post left unpublished.
    RpcResultPtr newPost(const std::string &title, const std::string &body)
    {
        auto post = std::make_shared<RpcStruct>();
        post->addString("title", title);
        post->addString("description", body);
        auto create = loginCall("metaWeblog.newPost", peer, peer.password.toStdString());
        create->getItem(0).setString(peer.blogId.toStdString());
        create->addStruct(post);
        create->addBoolean(false);
        return blogCaller(peer)->execute(create);
    }

    // metaWeblog.getPost; `answer` receives the bytes of the answer.
    RpcResultPtr getPost(const std::string &postId, std::string &answer)
    {
        auto get = loginCall("metaWeblog.getPost", peer, peer.password.toStdString());
        get->getItem(0).setString(postId);
        auto getter = blogCaller(peer);
        const RpcResultPtr got = getter->execute(get);
        answer = getter->lastResponse;
        return got;
    }

    // blogger.deletePost takes (appkey, postid, user, password, publish).
    RpcResultPtr deletePost(const std::string &postId)
    {
        auto remove = std::make_shared<RpcFunction>();
        remove->setMethodName("blogger.deletePost");
        remove->addString("0123456789ABCDEF");
        remove->addString(postId);
        remove->addString(peer.user.toStdString());
        remove->addString(peer.password.toStdString());
        remove->addBoolean(true);
        return blogCaller(peer)->execute(remove);
    }
};

TEST_F(RpcWordPress, ListMethods)
{
    auto call = std::make_shared<RpcFunction>();
    call->setMethodName("system.listMethods");
    const RpcResultPtr r = blogCaller(peer)->execute(call);
    ASSERT_TRUE(r->isArray()) << dumpResult(*r);
    const std::string all = dumpArray(*r->getArray());
    for (const char *method : {"blogger.getUsersBlogs", "metaWeblog.newPost", "mt.getCategoryList"})
        EXPECT_NE(all.find(std::string("string \"") + method + "\""), std::string::npos) << method;
}

TEST_F(RpcWordPress, UsersBlogsWithTheLogin)
{
    auto caller = blogCaller(peer);
    const RpcResultPtr r = caller->execute(loginCall("blogger.getUsersBlogs", peer, peer.password.toStdString()));
    ASSERT_TRUE(r->isArray()) << dumpResult(*r);
    const RpcArrayPtr blogs = r->getArray();
    ASSERT_EQ(blogs->count(), 1);
    const RpcStructPtr blog = blogs->getItem(0).getStruct();
    EXPECT_EQ(blog->getItemByName("blogid").getString(), peer.blogId.toStdString());
    EXPECT_EQ(blog->getItemByName("xmlrpc").getString(), peer.xmlrpc.toStdString());
    EXPECT_TRUE(blog->getItemByName("isAdmin").getBoolean());
    EXPECT_NE(caller->lastResponse.find("<methodResponse>"), std::string::npos);
    EXPECT_NE(caller->lastRequest.find("<methodName>blogger.getUsersBlogs</methodName>"), std::string::npos);
}

TEST_F(RpcWordPress, WrongPasswordIsFault403)
{
    const RpcResultPtr r = blogCaller(peer)->execute(loginCall("blogger.getUsersBlogs", peer, "not-the-password"));
    ASSERT_TRUE(r->isError()) << dumpResult(*r);
    EXPECT_EQ(r->getErrorCode(), 403);
    EXPECT_EQ(r->getErrorMessage(), "Incorrect username or password.");
}

// Python's xmlrpc.client calling the blog: an independent look at what
// WordPress holds. Prints the result in the dump form, UTF-8.
std::string pythonCall(const WordPressPeer &peer, const char *method, const QJsonArray &params)
{
    int status = -1;
    const QByteArray out = runCommand(QStringLiteral("python3"),
                                      {QStringLiteral(PELORA_TESTS_DIR "/store_publishing/xmlrpc/peers/pyrpc.py"),
                                       QStringLiteral("call"), peer.xmlrpc, QString::fromLatin1(method),
                                       QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact))},
                                      &status, 60000);
    EXPECT_EQ(status, 0) << out.toStdString();
    return toStd(out);
}

// A draft with text outside ASCII, and outside Windows-1252, goes to the blog
// as the real characters and comes back as the program carries them. A form
// feed (pasted from a PDF) would make WordPress refuse the whole request; it
// is dropped on the way out.
TEST_F(RpcWordPress, NonAsciiTextSurvivesTheRoundTrip)
{
    const std::string title = "Caf\xe9 \x80 \x8c &#322; &#1046; &#20013;&#25991; &#128512; <pelora round trip>";
    const std::string body = "<p>Caf\xe9 \x80 \x8c &#20013; &amp; \"q\" 'a'\x0c &#233;</p>";
    const std::string bodyAsSent = "<p>Caf\xe9 \x80 \x8c &#20013; &amp; \"q\" 'a' &#233;</p>";
    const RpcResultPtr created = newPost(title, body);
    ASSERT_TRUE(created->isString()) << dumpResult(*created);
    const std::string postId = created->getString();

    std::string answer;
    const RpcResultPtr got = getPost(postId, answer);

    // What WordPress holds, read by another client: the characters, no
    // references where none was typed.
    const std::string held = pythonCall(peer, "metaWeblog.getPost",
                                        {QString::fromStdString(postId), peer.user, peer.password});

    const RpcResultPtr deleted = deletePost(postId);

    ASSERT_TRUE(got->isStruct()) << dumpResult(*got);
    const RpcStructPtr s = got->getStruct();
    EXPECT_EQ(s->getItemByName("title").getString(), title);
    EXPECT_EQ(s->getItemByName("description").getString(), bodyAsSent);
    // WordPress sends this id as an <int>, where newPost sent a <string>.
    EXPECT_EQ(dumpItem(s->getItemByName("postid")), "int " + postId);
    EXPECT_TRUE(deleted->isBoolean() && deleted->getBoolean()) << dumpResult(*deleted);

    EXPECT_NE(held.find("title: string \"" + cp1252::toUtf8(title) + "\""), std::string::npos) << held;
    EXPECT_NE(held.find("description: string \"" + cp1252::toUtf8(bodyAsSent) + "\""), std::string::npos) << held;
    EXPECT_NE(held.find("\xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80"), std::string::npos) << held;

    // The same answer cut at every byte is never a value.
    const size_t end = answer.find("</methodResponse>");
    ASSERT_NE(end, std::string::npos);
    for (size_t cut = 1; cut < end; ++cut) {
        RpcResponseParser parser;
        ASSERT_NO_THROW(parser.parse(std::string_view(answer).substr(0, cut))) << cut;
        ASSERT_EQ(dumpResult(*parser.result()), "fault 601 \"Invalid payload received from xml-rpc server\"")
            << "cut after " << cut << " bytes";
    }
}

// An answer of megabytes is read beside the window (on a worker thread):
// the post comes back whole, to the last character.
TEST_F(RpcWordPress, APostOfMegabytesComesBackWhole)
{
    std::string body;
    for (int i = 0; body.size() < 1536 * 1024; ++i)
        body += "<p>Paragraph " + std::to_string(i) + " caf\xe9 \x80 &#20013; &amp; <b>bold</b></p>\n";
    body += "<p>The end</p>";
    const RpcResultPtr created = newPost("Large", body);
    ASSERT_TRUE(created->isString()) << dumpResult(*created);
    const std::string postId = created->getString();

    std::string answer;
    const RpcResultPtr got = getPost(postId, answer);
    deletePost(postId);

    // The caller keeps only the head of so long an answer, with its size.
    const size_t count = answer.rfind("\n[... ");
    ASSERT_EQ(count, rpcKeptAnswerBytes) << answer.substr(std::min(answer.size(), rpcKeptAnswerBytes));
    EXPECT_GT(std::stoull(answer.substr(count + 6)), 2ull * 1024 * 1024);
    EXPECT_EQ(answer.substr(answer.size() - 14), " bytes in all]");
    ASSERT_TRUE(got->isStruct()) << dumpResult(*got).substr(0, 500);
    const std::string back = got->getStruct()->getItemByName("description").getString();
    EXPECT_EQ(back.size(), body.size());
    EXPECT_TRUE(back == body) << "first difference at "
                              << std::distance(body.begin(),
                                               std::mismatch(body.begin(), body.end(), back.begin(), back.end()).first);
}

} // namespace
