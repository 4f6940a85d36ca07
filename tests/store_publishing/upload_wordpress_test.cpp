// UploadFile end to end against the real WordPress blog: a publisher row of
// code 13 in a real database, the dialogs driven as the user drives them,
// and the stored attachment fetched back from the blog.
#include "blog_support.h"
#include "upload_support.h"

#include "store_publishing/BlogUpload.h"
#include "store_publishing/ui/ImgResizeDialog.h"
#include "store_publishing/ui/ResizeImageDialog.h"
#include "store_publishing/ui/UploadFileDialog.h"

#include "platform/Http.h"
#include "platform/image_tools.h"
#include "support/Peers.h"
#include "support/TestMessages.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>

namespace {

class UploadWordPressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_wp = wordPressPeer();
        ASSERT_TRUE(m_wp.ok) << "the WordPress peer did not start";
        TestPublisher pub = wordPressPublisher(m_wp);
        m_folder.addPublisher(pub);
        m_manager = std::make_unique<TPLRBlogManager>(&m_folder.store());
        m_nonce = QString::number(std::chrono::steady_clock::now().time_since_epoch().count());
    }

    // The bytes the blog serves at an address.
    QByteArray fetch(const std::string &address)
    {
        http::Request get;
        get.url = address;
        const http::Response served = http::perform(get);
        EXPECT_EQ(served.statusCode, 200) << address;
        return QByteArray::fromStdString(served.body);
    }

    WordPressPeer m_wp;
    BlogTestFolder m_folder;
    std::unique_ptr<TPLRBlogManager> m_manager;
    QString m_nonce;
    TestMessages m_messages;
};

void uploadAndClose()
{
    onNextModal([](QWidget *w) {
        auto *d = asDialog<Tfrm_PLR_UploadFile>(w);
        if (!d)
            return;
        QTest::mouseClick(d->cxButton1, Qt::LeftButton);
        QTest::mouseClick(d->bb_Ok, Qt::LeftButton);
    });
}

TEST_F(UploadWordPressTest, PictureIsStoredWithTheSameBytes)
{
    const QString png = imagetools::magick(m_folder.path(QString()), QStringLiteral("small-%1.png").arg(m_nonce),
                                           {QStringLiteral("-size"), QStringLiteral("64x48"), QStringLiteral("gradient:red-blue")});
    uploadAndClose();
    std::string address;
    m_manager->UploadFile(fromQtPath(png), address);
    ASSERT_EQ(m_messages.texts(), std::vector<std::string>{"File uploaded to \"" + address + "\"."});
    EXPECT_EQ(address.rfind(m_wp.url.toStdString(), 0), 0u) << address;
    EXPECT_EQ(fetch(address), readFileBytes(png));
}

TEST_F(UploadWordPressTest, ResizedPictureIsStoredUnderTheNameAskedFor)
{
    const QString name = QStringLiteral("wide-%1.jpg").arg(m_nonce);
    const QString jpeg = imagetools::magick(m_folder.path(QString()), name,
                                            {QStringLiteral("-size"), QStringLiteral("1000x750"), QStringLiteral("plasma:fractal"),
                                             QStringLiteral("-seed"), QStringLiteral("7")});
    retouchOnce(QStringLiteral("640"), uploadAndClose);
    std::string address;
    m_manager->UploadFile(fromQtPath(jpeg), address);
    ASSERT_FALSE(address.empty()) << (m_messages.shown.empty() ? "" : m_messages.shown.back().text);
    // WordPress keeps the name (it may add a number when the name is taken).
    EXPECT_NE(address.find(QStringLiteral("wide-%1").arg(m_nonce).toStdString()), std::string::npos) << address;
    EXPECT_EQ(address.substr(address.size() - 4), ".jpg");
    const QString served = m_folder.path(QStringLiteral("served.jpg"));
    writeFileBytes(served, fetch(address));
    const auto frames = imagetools::identify(served);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].format, QStringLiteral("JPEG"));
    EXPECT_EQ(frames[0].width, 640);
    EXPECT_EQ(frames[0].height, 480);
}

} // namespace
