// The blog manager's upload (metaWeblog.newMediaObject from a local file)
// sends the file as it reads it: a 100 MB file raises the process's memory
// by far less than its size. The scripted peer decodes what arrives and
// answers with the size and hash of the bytes it got.
#include "../blog_support.h"
#include "platform/call_probe.h"

#include "platform/text/Cp1252.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

#include <random>

namespace {

constexpr long long kMB = 1024 * 1024;

TEST(UploadMemory, AHundredMegabyteFileGoesUpWithoutBeingHeldInMemory)
{
    ScriptPeer peer(QStringLiteral("store_publishing/xmlrpc/peers/slow_peer.py"));
    ASSERT_NE(peer.port(), 0);
    BlogTestFolder folder;
    TestPublisher pub;
    pub.port = peer.port();
    pub.endPoint = "/upload";
    pub.api = SupportedApi::MetaWebLog;
    const int32_t id = folder.addPublisher(pub);
    BlogManager manager(&folder.store());
    ASSERT_TRUE(manager.selectPublisher(id));

    const QString path = folder.path(QStringLiteral("photo \xe4\xb8\xad.jpg"));
    constexpr qint64 size = 100 * kMB + 1;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        std::mt19937 random(7);
        QByteArray piece(1 << 20, Qt::Uninitialized);
        for (qint64 left = size; left > 0;) {
            const qint64 n = std::min<qint64>(left, piece.size());
            for (qint64 i = 0; i < n; ++i)
                piece[i] = static_cast<char>(random());
            hash.addData(QByteArrayView(piece.constData(), n));
            ASSERT_EQ(f.write(piece.constData(), n), n);
            left -= n;
        }
    }

    ASSERT_TRUE(resetPeakMemory()) << "cannot reset the peak of resident memory";
    const long long before = procStatusBytes("VmRSS");
    const Result<std::string> uploaded = manager.uploadLocalFile(pub.blogId, "", cp1252::fromUnicode(path));
    ASSERT_TRUE(uploaded);
    const std::string &address = *uploaded;
    const long long peak = procStatusBytes("VmHWM");

    EXPECT_EQ(address, "http://uploads.invalid/" + std::to_string(size) + "/" + hash.result().toHex().toStdString());
    ASSERT_GT(before, 0);
    ::testing::Test::RecordProperty("rss_before_mb", std::to_string(before / kMB));
    ::testing::Test::RecordProperty("peak_rss_mb", std::to_string(peak / kMB));
    if (kMemoryIsMeasurable) {
        EXPECT_LT(peak - before, 64 * kMB) << "the upload raised resident memory by " << (peak - before) / kMB << " MB";
    }
    EXPECT_LT(manager.lastRequestXml().size(), 4096u);
}

} // namespace
