// A page read to discover a blog has a cap of its own, a few MB: a site that
// sends more ends the read with a clear error, and discovery goes on without
// the page.
#include "platform/call_probe.h"

#include "platform/network/Http.h"
#include "store_publishing/blog/BlogDiscovery.h"
#include "support/ScriptPeer.h"

#include <gtest/gtest.h>

namespace {

TEST(DiscoveryCap, APageOverTheCapIsAClearError)
{
    ScriptPeer peer(QStringLiteral("store_publishing/xmlrpc/peers/slow_peer.py"));
    ASSERT_NE(peer.port(), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(peer.port());
    try {
        fetchDiscoveryPage(base + "/endless");
        FAIL() << "no error";
    } catch (const http::HttpError &e) {
        EXPECT_EQ(e.cause(), http::HttpError::Cause::TooLarge) << e.what();
        EXPECT_STREQ(e.what(), ("The answer of 127.0.0.1:" + std::to_string(peer.port())
                                + " is larger than 4 MB; the call was stopped.")
                                   .c_str());
    }
    const DiscoveryResult r = discoverBlog(base + "/endless", true);
    EXPECT_EQ(r.code, 0);
}

} // namespace
