// Answers that carry posts, through the real HTTP stack from a loopback
// server, with the memory they cost:
//   GetPost/20       a 20 MB post (about 35 MB of answer) fetched and read;
//                    reference: the same answer fetched without reading it.
//                    Counters: answer MB, peak growth of resident memory in
//                    MB and its ratio to the answer's size.
//   ListTitles/10000 10,000 recent posts with bodies of 8.8 KB as sent (about
//                    100 MB of answer) listed the way the posts list reads them (ids
//                    and titles only, item by item); reference: the same
//                    answer read whole into posts, as the list used to.
//                    Counters: bytes kept per post after the call, title
//                    bytes per post, their ratio, and the peak growth.
//
//   post_answers_bench [Google Benchmark flags]
#include "LoopbackAnswerServer.h"
#include "store_publishing/BlogTypes.h"
#include "store_publishing/xmlrpc/XmlRpcClient.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

long long statusBytes(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size())) * 1024;
    return -1;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks + mallinfo2().hblkhd;
}

// A paragraph as the editor has it (markup as dense as a post of tables),
// and as the wire carries it.
std::string plainParagraph(int seed)
{
    return "<TR><TD CLASS=\"c\"><B>" + std::to_string(seed)
           + "</B></TD><TD><A HREF=\"http://example.com/\">link</A> &amp; caf\xe9</TD></TR>\r\n";
}
std::string wireParagraph(int seed)
{
    return "&lt;TR&gt;&lt;TD CLASS=&quot;c&quot;&gt;&lt;B&gt;" + std::to_string(seed)
           + "&lt;/B&gt;&lt;/TD&gt;&lt;TD&gt;&lt;A HREF=&quot;http://example.com/&quot;&gt;link&lt;/A&gt; "
             "&amp;amp; caf\xc3\xa9&lt;/TD&gt;&lt;/TR&gt;\r\n";
}

// The wire text of a body of `plainBytes` as the editor has it.
std::string postBody(size_t plainBytes, int seed)
{
    std::string out;
    const std::string p = wireParagraph(seed);
    for (size_t n = 0; n < plainBytes; n += plainParagraph(seed).size())
        out += p;
    return out;
}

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

std::string response(const std::string &value)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<methodResponse><params><param><value>" + value
           + "</value></param></params></methodResponse>\n";
}

void setUp(RpcCaller &caller, int port)
{
    caller.host = "127.0.0.1";
    caller.port = port;
    caller.endPoint = "/xmlrpc.php";
    caller.maxAnswerBytes = rpcMaxPostAnswerBytes;
}

const std::string kCall = "<?xml version=\"1.0\"?><methodCall><methodName>m</methodName></methodCall>";

void BM_GetPost(benchmark::State &state)
{
    const size_t megabytes = static_cast<size_t>(state.range(0));
    const bool read = state.range(1) != 0;
    std::string answer = response("<struct>" + member("postid", "<string>7</string>")
                                  + member("title", "<string>Long</string>")
                                  + member("description", "<string>" + postBody(megabytes << 20, 1) + "</string>")
                                  + "</struct>");
    const double answerBytes = double(answer.size());
    const int port = serveAnswer(answer);
    answer = {};
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        const long long before = statusBytes("VmRSS");
        state.ResumeTiming();
        {
            RpcCaller caller;
            setUp(caller, port);
            if (read) {
                const RpcResultPtr r = caller.executeText(kCall);
                if (!r->isStruct() || r->getStruct()->getItemByName("description").heldText().size() < (megabytes << 20))
                    state.SkipWithError("the post did not come whole");
            } else {
                benchmark::DoNotOptimize(caller.postRequest(kCall));
            }
        }
        state.PauseTiming();
        peak = std::max(peak, double(statusBytes("VmHWM") - before));
        state.ResumeTiming();
    }
    state.counters["answer_MB"] = answerBytes / (1 << 20);
    state.counters["peak_growth_MB"] = peak / (1 << 20);
    state.counters["peak_per_answer"] = peak / answerBytes;
}

struct Title
{
    std::string postid, title;
};

void BM_ListTitles(benchmark::State &state)
{
    const int posts = static_cast<int>(state.range(0));
    const bool titlesOnly = state.range(1) != 0;
    std::string items;
    for (int i = 1; i <= posts; ++i) {
        const std::string n = std::to_string(i);
        items += "<value><struct>"
                 + member("dateCreated", "<dateTime.iso8601>20050102T10:20:30</dateTime.iso8601>")
                 + member("userid", "<string>1</string>") + member("postid", "<string>" + n + "</string>")
                 + member("description", "<string>" + wireBody(8800, i) + "</string>")
                 + member("categories", "<array><data><value>News</value></data></array>")
                 + member("title", "<string>A post title of a usual length, number " + n + "</string>")
                 + member("link", "<string>http://example.com/" + n + "</string>") + "</struct></value>";
    }
    std::string answer = response("<array><data>" + items + "</data></array>");
    items = {};
    const double answerBytes = double(answer.size());
    const int port = serveAnswer(answer);
    answer = {};
    double kept = 0, titleBytes = 0, peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Title> titles;
        resetPeak();
        const long long before = statusBytes("VmRSS");
        const size_t heapBefore = heapInUse();
        state.ResumeTiming();
        {
            RpcCaller caller;
            setUp(caller, port);
            if (titlesOnly) {
                caller.listMembers = {"postid", "title"};
                caller.onListItem = [&titles](const RpcItem &item) {
                    const RpcStructPtr s = item.getStruct();
                    titles.push_back({s->getItemByName("postid").getString(), s->getItemByName("title").getString()});
                };
                caller.executeText(kCall);
            } else {
                const RpcResultPtr r = caller.executeText(kCall);
                const RpcArrayPtr list = r->getArray();
                for (int i = 0; i < list->count(); ++i) {
                    const RpcStructPtr s = list->getItem(i).getStruct();
                    titles.push_back({s->getItemByName("postid").getString(), s->getItemByName("title").getString()});
                }
            }
            titles.shrink_to_fit();
        }
        state.PauseTiming();
        peak = std::max(peak, double(statusBytes("VmHWM") - before));
        kept = double(heapInUse() - heapBefore) / posts;
        titleBytes = 0;
        for (const Title &t : titles)
            titleBytes += double(t.postid.size() + t.title.size());
        titleBytes /= posts;
        if (int(titles.size()) != posts)
            state.SkipWithError("not every post was listed");
        state.ResumeTiming();
    }
    state.counters["answer_MB"] = answerBytes / (1 << 20);
    state.counters["kept_per_post"] = kept;
    state.counters["title_bytes_per_post"] = titleBytes;
    state.counters["kept_per_title_byte"] = kept / titleBytes;
    state.counters["peak_growth_MB"] = peak / (1 << 20);
}

} // namespace

// Arguments: size, and whether the answer is read (1) or only fetched (0).
BENCHMARK(BM_GetPost)->Args({20, 0})->Args({20, 1})->Unit(benchmark::kMillisecond)->Iterations(3);
// Arguments: posts, and whether titles only (1) or whole posts (0) are read.
BENCHMARK(BM_ListTitles)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
