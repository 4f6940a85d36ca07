#include "editor_window_support.h"

#include "foundation/AppPaths.h"
#include "foundation/PlrIni.h"
#include "foundation/Schema.h"
#include "platform/editing/ProfDHTMLEdit.h"
#include "shell/EditorEditing.h"
#include "store_publishing/DataRows.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

EditorWindowFolder::EditorWindowFolder()
{
    EXPECT_TRUE(m_dir.isValid());
    // The program lives in "<tmp>/Pelora/": its settings and Data folder are there.
    const std::string exe = m_dir.path().toStdString() + "/Pelora/Pelora";
    QDir().mkpath(m_dir.path() + QStringLiteral("/Pelora"));
    InitAppPathsFrom(exe, {exe});
    CreatePlrINI();
    m_dm = std::make_unique<Tdm_Pelora>();
}

EditorWindowFolder::~EditorWindowFolder()
{
    m_dm.reset();
    FreePlrINI();
}

int32_t EditorWindowFolder::addPublisher(const TestPublisher &pub)
{
    DataRow row = DoNewRecord(dbTable::Publishers);
    const auto id = static_cast<int32_t>(row.asInt(dbField::UniqueID));
    row.set(dbField::DisplayName, pub.displayName);
    row.set(dbField::Host, pub.host);
    row.set(dbField::Port, int64_t{pub.port});
    row.set(dbField::EndPoint, pub.endPoint);
    row.set(dbField::BlogID, pub.blogId);
    row.set(dbField::UName, pub.user);
    row.set(dbField::PWD, tbl_PublishersPWDSetText(pub.password));
    row.set(dbField::URL, pub.url);
    row.set(dbField::SupportedAPI, int64_t{pub.api});
    row.set(dbField::BlogAdminURL, pub.adminUrl);
    PostNewRow(m_dm->Database(), row);
    return id;
}

std::unique_ptr<Tdlg_PLRHTMLEditor> makeEditorWindow()
{
    auto window = std::make_unique<Tdlg_PLRHTMLEditor>();
    // The component reports its first document from the event loop, after
    // the window's creation has returned.
    QSignalSpy created(window->DHTMLEdit, &TProfDHTMLEdit::created);
    EXPECT_TRUE(created.wait(60000)) << "the editing component never created its document";
    return window;
}

void showEditorWindow(Tdlg_PLRHTMLEditor &window)
{
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
}

bool waitForDisplay(Tdlg_PLRHTMLEditor &window, const std::function<bool()> &pred, int ms)
{
    // The window's own connection was made first, so it has handled an
    // update before the spy's wait returns.
    QSignalSpy spy(window.DHTMLEdit, &TProfDHTMLEdit::displayChanged);
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired() || !spy.wait(int(std::max<qint64>(1, deadline.remainingTime()))))
            return pred();
    }
    return true;
}

FakePrinters::FakePrinters(bool present)
{
    setPrinterCheck([present] { return present; });
}

FakePrinters::~FakePrinters() { setPrinterCheck(nullptr); }

bool pickServer(Tdlg_PLRHTMLEditor &window, const std::string &displayName)
{
    QComboBox *box = window.dxBarCombo_Server;
    const int index = box->findText(QString::fromStdString(displayName));
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    emit box->activated(index);
    return true;
}

QJsonObject xmlrpcTool(const QStringList &args, const QByteArray &input)
{
    int status = -1;
    const QByteArray out = runCommand(QStringLiteral("python3"),
                                      QStringList{QStringLiteral(PELORA_TESTS_DIR "/shell/editor_window_xmlrpc.py")} + args,
                                      &status, 60000, input);
    EXPECT_EQ(status, 0) << args.join(QLatin1Char(' ')).toStdString();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    EXPECT_TRUE(doc.isObject()) << error.errorString().toStdString() << ": " << out.toStdString();
    return doc.object();
}
