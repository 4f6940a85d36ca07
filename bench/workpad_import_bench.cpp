// Import speed of collected items, as a ratio measured in one run:
//   hand-over: N drop packages imported into the WorkPad, composed into one
//              post and cleared (what an editor started to compose does);
//   floor:     the same N rows inserted into the WorkPad in one SQLite
//              transaction with its text index (one prepared statement).
// The hand-over ends when the post is ready; the package files are deleted
// on a thread of their own meanwhile, and "files gone" is the time until the
// last of them is gone from the package folder and settled (the lock free
// again). "blocks freed" is the time until the used files are deleted from
// the folder they were moved to, which nobody waits for.
// Each figure is the median of `runs` repetitions on a fresh Data folder.
//
//   workpad_import_bench [runs] [N...]      (defaults: 5 runs; 100 1000 10000)
#include "foundation/AppPaths.h"
#include "foundation/ContentPackager.h"
#include "foundation/ProgramSettings.h"
#include "platform/database/SqliteDatabase.h"
#include "store_publishing/DataModule.h"
#include "store_publishing/WorkPad.h"
#include "store_publishing/ui/StoreUi.h"

#include <QElapsedTimer>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Item
{
    std::string title, preview, sourceURL, content;
};

Item itemOf(int i)
{
    const std::string n = std::to_string(i);
    return {"Collected item " + n, "A short preview of item " + n, "http://example.com/articles/" + n + ".html",
            "<HTML><HEAD></HEAD><BODY><DIV>Paragraph of collected item " + n
                + " with <b>some</b> words to index, a <a href=\"http://example.com/\">link</a> and more text "
                  "that a dropped selection of a web page would carry.</DIV></BODY></HTML>"};
}

// A program folder of its own with the data module open.
struct Folder
{
    QTemporaryDir dir;
    std::unique_ptr<DataModule> dm;
    Folder()
    {
        const std::string folder = dir.path().toStdString() + "/";
        initAppPathsFrom(folder + "Pelora", {folder + "Pelora"});
        freeProgramSettings();
        createProgramSettings();
        dm = std::make_unique<DataModule>();
    }
};

struct HandOver
{
    double postReady = 0, filesGone = 0, blocksFreed = 0;
};

HandOver handOver(int n)
{
    Folder f;
    ContentPackager &p = f.dm->packager();
    for (int i = 0; i < n; ++i) {
        const Item it = itemOf(i);
        p.savePackage(p.buildPackage(3, it.title, it.preview, it.sourceURL, "", "", it.content));
    }
    QElapsedTimer t;
    t.start();
    const std::string html = composeCollectedItems(*f.dm).post.html;
    HandOver ms;
    ms.postReady = t.nsecsElapsed() / 1e6;
    finishPackageDeletions();
    ms.filesGone = t.nsecsElapsed() / 1e6;
    waitForUsedPackageSweep();
    ms.blocksFreed = t.nsecsElapsed() / 1e6;
    if (!QDir(f.dir.path() + QStringLiteral("/DropData")).isEmpty()) {
        std::fprintf(stderr, "package files are left\n");
        std::exit(1);
    }
    if (html.find("Paragraph of collected item " + std::to_string(n - 1) + " ") == std::string::npos) {
        std::fprintf(stderr, "the post lacks the last item\n");
        std::exit(1);
    }
    return ms;
}

double floorMs(int n)
{
    Folder f;
    SqliteDatabase &db = f.dm->database();
    const QDateTime now = QDateTime::currentDateTime();
    QElapsedTimer t;
    t.start();
    {
        SqliteTransaction transaction(db);
        SqliteStatement s(db, "INSERT INTO WorkPad (UniqueID, RecordOrder, ItemType, LibraryID, IsModified, "
                              "CreationDate, ModifiedDate, Title, ItemURL, SourceURL, HTMLContent, PreviewText, "
                              "KeyWords, AutoGeneratePreview, ShowIMGAsAnchor) "
                              "VALUES (?, ?, 3, -1, 1, ?, ?, ?, '', ?, ?, ?, '', 1, 0)");
        for (int i = 0; i < n; ++i) {
            const Item it = itemOf(i);
            s.bindInt(1, 100000 + i);
            s.bindInt(2, i + 1);
            s.bindDateTime(3, now);
            s.bindDateTime(4, now);
            s.bindText(5, it.title);
            s.bindText(6, it.sourceURL);
            s.bindText(7, it.content);
            s.bindText(8, it.preview);
            s.execute();
        }
        transaction.commit();
    }
    return t.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The editor's composition, wait cursor included.
    installStoreUi();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {100, 1000, 10000};
    std::printf("%8s %14s %14s %8s %12s %15s %12s %15s\n", "packages", "hand-over ms", "floor ms", "ratio",
                "ms per item", "files gone ms", "its ratio", "blocks freed ms");
    for (const int n : sizes) {
        std::vector<double> ready, gone, freed, floor;
        for (int r = 0; r < runs; ++r) {
            // Interleaved, so both see the same state of a shared machine.
            floor.push_back(floorMs(n));
            const HandOver h = handOver(n);
            ready.push_back(h.postReady);
            gone.push_back(h.filesGone);
            freed.push_back(h.blocksFreed);
        }
        const double h = median(ready), g = median(gone), b = median(freed), f = median(floor);
        std::printf("%8d %14.1f %14.1f %8.2f %12.4f %15.1f %12.2f %15.1f\n", n, h, f, h / f, h / n, g, g / f, b);
    }
    freeProgramSettings();
    return 0;
}
