// Answers that end early, through the caller: a connection that closes in
// the middle of a real WordPress answer gives no value at any cut point.
#include "RpcDump.h"
#include "store_publishing/xmlrpc/XmlRpcClient.h"
#include "support/ScriptPeer.h"
#include "support/TempDir.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kFixtures = QStringLiteral(PELORA_TESTS_DIR "/store_publishing/xmlrpc/fixtures/");

RpcFunctionPtr recentPostsCall()
{
    auto call = std::make_shared<RpcFunction>();
    call->setMethodName("metaWeblog.getRecentPosts");
    call->addString("1");
    call->addString("admin");
    call->addString("secret");
    call->addInteger(10);
    return call;
}

RpcResultPtr callPeer(int port, const std::string &endPoint)
{
    RpcCaller caller;
    caller.host = "127.0.0.1";
    caller.port = port;
    caller.endPoint = endPoint;
    return caller.execute(recentPostsCall());
}

TEST(RpcCutAnswers, NoCutPointGivesAValue)
{
    const std::string answer = toStd(readFileBytes(kFixtures + QStringLiteral("wp_recent_posts.xml")));
    ScriptPeer peer(QStringLiteral("store_publishing/xmlrpc/peers/cut_peer.py"),
                    {kFixtures + QStringLiteral("wp_recent_posts.xml")});
    ASSERT_GT(peer.port(), 0);

    const RpcResultPtr whole = callPeer(peer.port(), "/whole");
    ASSERT_TRUE(whole->isArray()) << dumpResult(*whole);
    const size_t end = answer.find("</methodResponse>");
    ASSERT_NE(end, std::string::npos);
    for (size_t cut = 1; cut < end + 17; ++cut) {
        RpcResultPtr r;
        ASSERT_NO_THROW(r = callPeer(peer.port(), "/cut/" + std::to_string(cut))) << cut;
        ASSERT_EQ(dumpResult(*r), "fault 601 \"Invalid payload received from xml-rpc server\"")
            << "cut after " << cut << " bytes";
    }
    EXPECT_EQ(dumpResult(*callPeer(peer.port(), "/cut/" + std::to_string(end + 17))), dumpResult(*whole));
}

// A number past the range is an error, never the number wrapped: 2^64 + 1
// once read as 1, and a post id of 1 would have been updated in its place.
TEST(RpcCutAnswers, ATwentyDigitIntegerIsAnError)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("int.xml"));
    writeFileBytes(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<methodResponse><params><param>"
                         "<value><int>18446744073709551617</int></value></param></params></methodResponse>\n");
    ScriptPeer peer(QStringLiteral("store_publishing/xmlrpc/peers/cut_peer.py"), {file});
    ASSERT_GT(peer.port(), 0);
    try {
        const RpcResultPtr r = callPeer(peer.port(), "/whole");
        ADD_FAILURE() << "read as " << dumpResult(*r);
    } catch (const RpcConvertError &e) {
        EXPECT_STREQ(e.what(), "'18446744073709551617' is not a valid integer value");
    }
}

} // namespace
