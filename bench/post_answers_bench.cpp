// Answers that carry posts, through the real HTTP stack from a loopback
// server: the answer read while it arrives (as the caller reads it) against
// the old whole-answer path on the same bytes (the body fetched whole, then
// parsed), with the memory each costs.
//   GetPost/<MB>/<path>/<sized>  a post of 1, 5, 10 or 20 MB (about 1.75
//                             times that as answer), with a Content-Length or
//                             without ("unsized", as WordPress answers).
//                             Counters: answer MB, peak growth of resident
//                             memory in MB and its ratio to the post's size.
//   ListTitles/10000/<path>   10,000 recent posts with bodies of 8.8 KB as
//                             sent (about 100 MB of answer), listed the way
//                             the posts list reads them (ids and titles only,
//                             item by item). Counters: peak growth in MB,
//                             bytes of ids and titles, and their ratio.
// <path> is 0 for the old whole-answer path, 1 for the streamed one. After
// the runs a table gives, for each case, the wall time of both paths and
// their ratio, and the peak growth of both.
//
//   post_answers_bench [Google Benchmark flags]
#include "LoopbackAnswerServer.h"
#include "store_publishing/blog/BlogTypes.h"
#include "store_publishing/xmlrpc/XmlRpcClient.h"
#include "tests/support/PostAnswerText.h"
#include "tests/support/ResidentMemory.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

// A body of `wireBytes` as the answer carries it.
std::string wireBody(size_t wireBytes, int seed)
{
    std::string out;
    const std::string p = wireParagraph(seed);
    while (out.size() < wireBytes)
        out += p;
    return out;
}

std::string member(const std::string &name, const std::string &value)
{
    return "<member><name>" + name + "</name><value>" + value + "</value></member>";
}

// With `namesEncoding` false the declaration names none, as Python's
// xmlrpc library writes its answers (UTF-8 by XML's rule).
std::string response(const std::string &value, bool namesEncoding = true)
{
    return std::string(namesEncoding ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" : "<?xml version='1.0'?>")
           + "\n<methodResponse><params><param><value>" + value + "</value></param></params></methodResponse>\n";
}

void setUp(RpcCaller &caller, int port)
{
    caller.host = "127.0.0.1";
    caller.port = port;
    caller.endPoint = "/xmlrpc.php";
    caller.maxAnswerBytes = rpcMaxPostAnswerBytes;
}

const std::string kCall = "<?xml version=\"1.0\"?><methodCall><methodName>m</methodName></methodCall>";

// The call as the program made it before answers were read while they
// arrive: the whole body first, then the parse of it.
RpcResultPtr wholeAnswerPath(RpcCaller &caller)
{
    const std::string body = caller.postRequest(kCall);
    caller.parse(body);
    return caller.result();
}

// One measured call: wall seconds and peak growth of resident memory.
struct Measured
{
    double seconds = 0;
    double peakBytes = 0;
};

template<typename Call>
Measured measure(Call &&call)
{
    // Memory freed by the runs before goes back to the system first, or a
    // call that reuses it would seem to cost nothing.
    malloc_trim(0);
    resetPeakMemory();
    const long long before = procStatusBytes("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    call();
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(end - start).count(), double(procStatusBytes("VmHWM") - before)};
}

// The best of the runs of each case and path, for the table at the end.
struct Row
{
    Measured path[2];
    bool seen[2] = {false, false};
    double sizeBytes = 0; // the post's, or the ids' and titles'
};
std::map<std::string, Row> g_rows;

void record(const std::string &name, int path, const Measured &m, double sizeBytes)
{
    Row &row = g_rows[name];
    Measured &best = row.path[path];
    if (!row.seen[path] || m.seconds < best.seconds)
        best.seconds = m.seconds;
    best.peakBytes = std::max(best.peakBytes, m.peakBytes);
    row.seen[path] = true;
    row.sizeBytes = sizeBytes;
}

void BM_GetPost(benchmark::State &state)
{
    const size_t megabytes = static_cast<size_t>(state.range(0));
    const int path = static_cast<int>(state.range(1));
    const bool withLength = state.range(2) != 0;
    std::string answer = response(
        "<struct>" + member("postid", "<string>7</string>") + member("title", "<string>Long</string>")
        + member("description", "<string>" + escapedBody(megabytes << 20, 1) + "</string>") + "</struct>");
    const double answerBytes = double(answer.size());
    const int port = serveAnswer(answer, withLength);
    answer = {};
    double postBytes = 0;
    double peak = 0;
    for (auto _ : state) {
        RpcResultPtr r;
        const Measured m = measure([&] {
            RpcCaller caller;
            setUp(caller, port);
            r = path == 0 ? wholeAnswerPath(caller) : caller.executeText(kCall);
        });
        state.SetIterationTime(m.seconds);
        if (!r->isStruct() || r->getStruct()->getItemByName("description").heldText().size() < (megabytes << 20)) {
            state.SkipWithError("the post did not come whole");
            break;
        }
        postBytes = double(r->getStruct()->getItemByName("description").heldText().size());
        peak = std::max(peak, m.peakBytes);
        record((megabytes < 10 ? "GetPost  " : "GetPost ") + std::to_string(megabytes) + " MB"
                   + (withLength ? "" : " unsized"),
               path, m, postBytes);
    }
    state.counters["answer_MB"] = answerBytes / (1 << 20);
    state.counters["peak_growth_MB"] = peak / (1 << 20);
    state.counters["peak_per_post"] = postBytes > 0 ? peak / postBytes : 0;
}

struct Title
{
    std::string postid, title;
};

void BM_ListTitles(benchmark::State &state)
{
    const int posts = static_cast<int>(state.range(0));
    const int path = static_cast<int>(state.range(1));
    const bool namesEncoding = state.range(2) != 0;
    std::string items;
    for (int i = 1; i <= posts; ++i) {
        const std::string n = std::to_string(i);
        items += "<value><struct>" + member("dateCreated", "<dateTime.iso8601>20050102T10:20:30</dateTime.iso8601>")
                 + member("userid", "<string>1</string>") + member("postid", "<string>" + n + "</string>")
                 + member("description", "<string>" + wireBody(8800, i) + "</string>")
                 + member("categories", "<array><data><value>News</value></data></array>")
                 + member("title", "<string>A post title of a usual length, number " + n + "</string>")
                 + member("link", "<string>http://example.com/" + n + "</string>") + "</struct></value>";
    }
    std::string answer = response("<array><data>" + items + "</data></array>", namesEncoding);
    items = {};
    const double answerBytes = double(answer.size());
    const int port = serveAnswer(answer);
    answer = {};
    double titleBytes = 0, peak = 0;
    for (auto _ : state) {
        std::vector<Title> titles;
        const Measured m = measure([&] {
            RpcCaller caller;
            setUp(caller, port);
            caller.listMembers = {"postid", "title"};
            caller.onListItem = [&titles](const RpcItem &item) {
                const RpcStructPtr s = item.getStruct();
                titles.push_back({s->getItemByName("postid").getString(), s->getItemByName("title").getString()});
            };
            if (path == 0)
                wholeAnswerPath(caller);
            else
                caller.executeText(kCall);
            titles.shrink_to_fit();
        });
        state.SetIterationTime(m.seconds);
        if (int(titles.size()) != posts) {
            state.SkipWithError("not every post was listed");
            break;
        }
        titleBytes = 0;
        for (const Title &t : titles)
            titleBytes += double(t.postid.size() + t.title.size());
        peak = std::max(peak, m.peakBytes);
        record("ListTitles " + std::to_string(posts) + (namesEncoding ? "" : " no encoding"), path, m, titleBytes);
    }
    state.counters["answer_MB"] = answerBytes / (1 << 20);
    state.counters["title_bytes"] = titleBytes;
    state.counters["peak_growth_MB"] = peak / (1 << 20);
    state.counters["peak_per_title_byte"] = titleBytes > 0 ? peak / titleBytes : 0;
}

void printTable()
{
    std::printf("\n%-26s %12s %12s %8s %14s %14s %12s\n", "case", "whole s", "streamed s", "ratio", "whole peak MB",
                "stream peak MB", "peak/size");
    for (const auto &[name, row] : g_rows) {
        if (!row.seen[0] || !row.seen[1])
            continue;
        const Measured &w = row.path[0];
        const Measured &s = row.path[1];
        std::printf("%-26s %12.3f %12.3f %8.2f %14.1f %14.1f %12.2f\n", name.c_str(), w.seconds, s.seconds,
                    s.seconds / w.seconds, w.peakBytes / (1 << 20), s.peakBytes / (1 << 20),
                    row.sizeBytes > 0 ? s.peakBytes / row.sizeBytes : 0.0);
    }
    std::printf("ratio: streamed time / whole-answer time (best run each); peak/size: the streamed path's peak\n"
                "growth over the post's size (GetPost) or the bytes of ids and titles (ListTitles).\n");
}

} // namespace

// Arguments: size, the path (0: whole answer, 1: streamed), and whether the
// answer declares its length (1) or ends with the connection (0, as WordPress
// under PHP answers).
BENCHMARK(BM_GetPost)
    ->ArgsProduct({{1, 5, 10, 20}, {0, 1}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
// Arguments: posts, the path, and whether the declaration names the
// encoding.
BENCHMARK(BM_ListTitles)
    ->ArgsProduct({{10000}, {0, 1}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

int main(int argc, char **argv)
{
    // Large blocks are mapped and unmapped as they come and go, at the
    // allocator's first threshold, so that the peak of resident memory is
    // the call's own (glibc raises the threshold after a large free, and
    // freed heap memory stays resident).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTable();
    return 0;
}
