// Real calls through TRpcCaller to the WordPress blog of ../shared/peers.
// WordPress answers faults with HTTP 200, sends no Content-Length (the body
// ends when the connection closes) and sends ids as <int> from some methods
// and as <string> from others.
#include "RpcDump.h"
#include "store_publishing/xmlrpc/XmlRpcClient.h"
#include "support/Peers.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TRpcCaller> blogCaller(const WordPressPeer &peer)
{
    const QUrl url(peer.xmlrpc);
    auto caller = std::make_unique<TRpcCaller>();
    caller->UserAgent = "Pelora";
    caller->Host = url.host().toStdString();
    caller->Port = url.port(80);
    caller->EndPoint = url.path().toStdString();
    return caller;
}

IRpcFunction loginCall(const char *method, const WordPressPeer &peer, const std::string &password)
{
    auto call = std::make_shared<TRpcFunction>();
    call->SetMethodName(method);
    call->AddString("0123456789ABCDEF");
    call->AddString(peer.user.toStdString());
    call->AddString(password);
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
};

TEST_F(RpcWordPress, ListMethods)
{
    auto call = std::make_shared<TRpcFunction>();
    call->SetMethodName("system.listMethods");
    const IRpcResult r = blogCaller(peer)->Execute(call);
    ASSERT_TRUE(r->IsArray()) << dumpResult(*r);
    const std::string all = dumpArray(*r->GetArray());
    for (const char *method : {"blogger.getUsersBlogs", "metaWeblog.newPost", "mt.getCategoryList"})
        EXPECT_NE(all.find(std::string("string \"") + method + "\""), std::string::npos) << method;
}

TEST_F(RpcWordPress, UsersBlogsWithTheLogin)
{
    auto caller = blogCaller(peer);
    const IRpcResult r = caller->Execute(loginCall("blogger.getUsersBlogs", peer, peer.password.toStdString()));
    ASSERT_TRUE(r->IsArray()) << dumpResult(*r);
    const IRpcArray blogs = r->GetArray();
    ASSERT_EQ(blogs->Count(), 1);
    const IRpcStruct blog = blogs->GetItem(0).GetStruct();
    EXPECT_EQ(blog->GetItemByName("blogid").GetString(), peer.blogId.toStdString());
    EXPECT_EQ(blog->GetItemByName("xmlrpc").GetString(), peer.xmlrpc.toStdString());
    EXPECT_TRUE(blog->GetItemByName("isAdmin").GetBoolean());
    EXPECT_NE(caller->LastResponse.find("<methodResponse>"), std::string::npos);
    EXPECT_NE(caller->LastRequest.find("<methodName>blogger.getUsersBlogs</methodName>"), std::string::npos);
}

TEST_F(RpcWordPress, WrongPasswordIsFault403)
{
    const IRpcResult r = blogCaller(peer)->Execute(loginCall("blogger.getUsersBlogs", peer, "not-the-password"));
    ASSERT_TRUE(r->IsError()) << dumpResult(*r);
    EXPECT_EQ(r->GetErrorCode(), 403);
    EXPECT_EQ(r->GetErrorMessage(), "Incorrect username or password.");
}

// A draft with text outside ASCII, and outside Windows-1252, goes to the blog
// and comes back unchanged.
TEST_F(RpcWordPress, NonAsciiTextSurvivesTheRoundTrip)
{
    const std::string title = "Caf\xe9 \x80 \x8c &#20013; <pelora round trip>";
    const std::string body = "<p>Caf\xe9 \x80 \x8c &#20013; &amp; \"q\" 'a'</p>";
    auto post = std::make_shared<TRpcStruct>();
    post->AddString("title", title);
    post->AddString("description", body);
    auto create = loginCall("metaWeblog.newPost", peer, peer.password.toStdString());
    create->GetItem(0).SetString(peer.blogId.toStdString());
    create->AddStruct(post);
    create->AddBoolean(false);
    const IRpcResult created = blogCaller(peer)->Execute(create);
    ASSERT_TRUE(created->IsString()) << dumpResult(*created);
    const std::string postId = created->GetString();

    auto get = loginCall("metaWeblog.getPost", peer, peer.password.toStdString());
    get->GetItem(0).SetString(postId);
    const IRpcResult got = blogCaller(peer)->Execute(get);

    // blogger.deletePost takes (appkey, postid, user, password, publish).
    auto remove = std::make_shared<TRpcFunction>();
    remove->SetMethodName("blogger.deletePost");
    remove->AddString("0123456789ABCDEF");
    remove->AddString(postId);
    remove->AddString(peer.user.toStdString());
    remove->AddString(peer.password.toStdString());
    remove->AddBoolean(true);
    const IRpcResult deleted = blogCaller(peer)->Execute(remove);

    ASSERT_TRUE(got->IsStruct()) << dumpResult(*got);
    const IRpcStruct s = got->GetStruct();
    EXPECT_EQ(s->GetItemByName("title").GetString(), title);
    EXPECT_EQ(s->GetItemByName("description").GetString(), body);
    // WordPress sends this id as an <int>, where newPost sent a <string>.
    EXPECT_EQ(dumpItem(s->GetItemByName("postid")), "int " + postId);
    EXPECT_TRUE(deleted->IsBoolean() && deleted->GetBoolean()) << dumpResult(*deleted);
}

} // namespace
