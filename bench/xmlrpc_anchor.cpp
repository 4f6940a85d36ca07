// The XML-RPC library in the shared reference harness: the benchmark of
// record for parsing and writing. The harness gives every implementation the
// same bytes and timing rules (Python's xmlrpc.client, xmlrpc-c, and a
// one-pass floor), so only its ratios count.
//
// Run it (from the repository's root, after building the target
// xmlrpc_anchor):
//
//   bench/xmlrpc_anchor.sh [BUILD_DIR]
//
// which is the same as
//
//   EXTRA_BENCH="BUILD_DIR/bench/xmlrpc_anchor" ../shared/bench/xmlrpc-anchor/run.sh
//
// RUNS=N sets the number of timed runs per figure (median reported). The
// harness prints a table and the ratios against xmlrpc-c and Python; take
// the median of several whole runs, since the machine is shared.
//
// The harness runs this program as `xmlrpc_anchor ANSWER.xml REQUEST.xml RUNS`:
// - parse: RpcResponseParser::Parse of the getRecentPosts answer (500 posts),
//   from the bytes in memory to values whose strings getString hands out
//   without further work (Windows-1252, other characters carried as "&#N;",
//   which is part of the work);
// - serialize: RpcFunction::buildRequest of the newPost call, whose values
//   are loaded from REQUEST.xml first (untimed, with our own reader) and hold
//   the characters, so the timed write does the entity encoding, the layout
//   and the UTF-8 in one pass, like for like with the others.
// One untimed warm-up, then RUNS timed runs; results are freed outside the
// timed region.
#include "platform/text/Cp1252.h"
#include "store_publishing/xmlrpc/XmlRpcClient.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string readFile(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(2);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct Timing
{
    std::vector<double> ms;
    long faults = 0;
};

// One warm-up, then `runs` timed runs of `work`, which returns what it made
// so that freeing it happens after the clock stopped.
template<typename Work>
Timing timeRuns(int runs, Work work)
{
    (void) work();
    Timing t;
    const long faults = minorFaults();
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto made = work();
        const auto stop = std::chrono::steady_clock::now();
        t.ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
        (void) made; // freed here, after the clock
    }
    t.faults = (minorFaults() - faults) / std::max(runs, 1);
    return t;
}

void printResult(const char *op, size_t bytes, const Timing &t)
{
    std::vector<double> sorted = t.ms;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    std::string runs;
    for (double ms : t.ms) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%.3f", runs.empty() ? "" : ",", ms);
        runs += buf;
    }
    std::printf("RESULT project %s %zu %.6f %zu runs_ms=%s minflt_per_run=%ld\n", op, bytes, median / 1000, n,
                runs.c_str(), t.faults);
}

// The call's parameters read with our own reader: the params of the
// methodCall become the elements of one array answer.
RpcFunctionPtr loadCall(const std::string &request)
{
    const size_t nameOpen = request.find("<methodName>") + 12;
    const std::string method = request.substr(nameOpen, request.find("</methodName>") - nameOpen);
    const size_t open = request.find("<params>") + 8;
    std::string values = request.substr(open, request.rfind("</params>") - open);
    for (const std::string tag : {"<param>", "</param>"})
        for (size_t at = values.find(tag); at != std::string::npos; at = values.find(tag))
            values.erase(at, tag.size());
    RpcResponseParser reader;
    reader.parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?><methodResponse><params><param><value><array><data>"
                 + values + "</data></array></value></param></params></methodResponse>");
    if (!reader.result()->isArray()) {
        std::fprintf(stderr, "cannot read the request's parameters\n");
        std::exit(2);
    }
    const RpcArrayPtr params = reader.result()->getArray();
    auto call = std::make_shared<RpcFunction>();
    call->setMethodName(cp1252::fromUtf8Html(method));
    for (int i = 0; i < params->count(); ++i) {
        const RpcItem &item = params->getItem(i);
        switch (item.getDataType()) {
        case RpcDataType::String:
            call->addString(item.getString());
            break;
        case RpcDataType::Integer:
            call->addInteger(item.getInteger());
            break;
        case RpcDataType::Boolean:
            call->addBoolean(item.getBoolean());
            break;
        case RpcDataType::Struct:
            call->addStruct(item.getStruct());
            break;
        case RpcDataType::Array:
            call->addArray(item.getArray());
            break;
        default:
            std::fprintf(stderr, "unexpected parameter type\n");
            std::exit(2);
        }
    }
    return call;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ANSWER.xml REQUEST.xml RUNS\n", argv[0]);
        return 2;
    }
    const std::string answer = readFile(argv[1]);
    const std::string request = readFile(argv[2]);
    const int runs = std::max(1, std::atoi(argv[3]));

    // XMLRPC_ANCHOR_ONLY=parse or =serialize runs one half, for a profiler.
    const std::string only = std::getenv("XMLRPC_ANCHOR_ONLY") ? std::getenv("XMLRPC_ANCHOR_ONLY") : "";
    if (only != "serialize") {
        const Timing parse = timeRuns(runs, [&] {
            RpcResponseParser parser;
            parser.parse(answer);
            return parser.result();
        });
        printResult("parse", answer.size(), parse);
    }
    if (only == "parse")
        return 0;

    const RpcFunctionPtr call = loadCall(request);
    size_t written = 0;
    const Timing write = timeRuns(runs, [&] {
        std::string wire = call->buildRequest();
        written = wire.size();
        return wire;
    });
    printResult("serialize", written, write);

    // What was read, in the form the other readers print.
    RpcResponseParser parser;
    parser.parse(answer);
    const RpcResultPtr &r = parser.result();
    if (!r->isArray()) {
        std::printf("CHECK project posts=0\n");
        return 1;
    }
    const RpcArrayPtr posts = r->getArray();
    std::string title0 = cp1252::toUtf8(posts->getItem(0).getStruct()->getItemByName("title").getString());
    std::replace(title0.begin(), title0.end(), ' ', '_');
    size_t descriptions = 0;
    for (int i = 0; i < posts->count(); ++i)
        descriptions += cp1252::toUtf8(posts->getItem(i).getStruct()->getItemByName("description").getString()).size();
    std::printf("CHECK project posts=%d title0=%s desc_utf8_bytes=%zu\n", posts->count(), title0.c_str(), descriptions);
    return 0;
}
