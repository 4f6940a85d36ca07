// XML-RPC work the blog editor does most: reading a metaWeblog.getRecentPosts
// answer (500 posts with HTML bodies, about 5 MB, shaped as WordPress writes
// it) and writing the request for a 1 MB post. The same work is timed with
// xmlrpc-c's C++ library for comparison; bench/xmlrpc_compare.py adds Python's
// xmlrpc.client and prints the ratios.
//
//   xmlrpc_bench --write-inputs=DIR   writes answer.xml and post.html (UTF-8)
//                                     for the Python side, then exits
#include "platform/Cp1252.h"
#include "store_publishing/xmlrpc/XmlRpcClient.h"

#include <benchmark/benchmark.h>
#include <xmlrpc-c/base.h>
#include <xmlrpc-c/base.hpp>
#include <xmlrpc-c/xml.hpp>

#include <cstring>
#include <fstream>
#include <map>

namespace {

// One paragraph of a post body as WordPress stores it: markup escaped, a
// few characters outside ASCII, one outside Windows-1252.
const std::string kParagraph =
    "<!-- wp:paragraph -->\n<p>Caf\xc3\xa9 au lait &amp; cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e \xe2\x80\x94 a "
    "<a href=\"https://example.org/2024/05/menu?x=1&amp;y=2\">menu</a> with &quot;quotes&quot;, "
    "<strong>bold</strong> and <em>emphasis</em>; \xe4\xb8\xad\xe6\x96\x87 too.</p>\n<!-- /wp:paragraph -->\n";

// Escapes only "&", "<" and ">", which is enough for element text, since nothing here goes into an
// attribute. It works byte by byte, and UTF-8 sequences pass through unchanged because none of
// their bytes equals these ASCII characters. Applied to kParagraph's own "&amp;", it gives
// "&amp;amp;", so a parser hands back the paragraph's text exactly, entity spellings included.
std::string escapeXml(const std::string &s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// Appends whole paragraphs until the size reaches `bytes`, so the result overshoots by less than
// one paragraph and never splits a multi-byte character. body(0) is empty.
std::string body(size_t bytes)
{
    std::string out;
    while (out.size() < bytes)
        out += kParagraph;
    return out;
}

// `typed` must already be a complete typed element such as "<int>1</int>"; it is inserted without
// escaping.
std::string member(const std::string &name, const std::string &typed)
{
    return "  <member><name>" + name + "</name><value>" + typed + "</value></member>\n";
}

// A <string> element for raw text; the text is escaped here.
std::string str(const std::string &s) { return "<string>" + escapeXml(s) + "</string>"; }

// 500 posts, about 5 MB, in WordPress's layout.
const std::string &recentPostsAnswer()
{
    // Built once, on the first call, as a function-local static. The cost stays out of every timed
    // loop, and both libraries and --write-inputs get identical bytes.
    static const std::string answer = [] {
        // Escaped once and shared by all 500 posts, so the answer is about 500 times this body.
        const std::string description = escapeXml(body(6400));
        std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<methodResponse>\n  <params>\n    <param>\n"
                          "      <value>\n      <array><data>\n";
        for (int i = 1; i <= 500; ++i) {
            const std::string id = std::to_string(i);
            // The minute cycles through 10 + i % 50: i = 1 gives 11 and i = 50 gives 10. Dates
            // differ from post to post and repeat every 50 posts.
            const std::string date = "<dateTime.iso8601>20240503T10:" + std::to_string(10 + i % 50)
                                     + ":00</dateTime.iso8601>";
            out += "  <value><struct>\n";
            out += member("dateCreated", date);
            out += member("userid", str("1"));
            out += member("postid", str(id));
            // The description is already escaped, so it is wrapped directly; going through str
            // would escape it a second time.
            out += member("description", "<string>" + description + "</string>");
            out += member("title", str("Post number " + id + " \xe2\x80\x93 caf\xc3\xa9 notes"));
            out += member("link", str("http://127.0.0.1:8089/2024/05/03/post-" + id + "/"));
            out += member("permaLink", str("http://127.0.0.1:8089/2024/05/03/post-" + id + "/"));
            // Each struct carries a nested array, so the parser also builds arrays inside structs.
            out += member("categories", "<array><data>\n  <value><string>Uncategorized</string></value>\n"
                                        "  <value><string>Peer News</string></value>\n</data></array>");
            // Empty strings make the parser handle "<string></string>" many times per post.
            out += member("mt_excerpt", str(""));
            out += member("mt_text_more", str(""));
            out += member("wp_more_text", str(""));
            out += member("mt_allow_comments", "<int>1</int>");
            out += member("mt_allow_pings", "<int>1</int>");
            out += member("mt_keywords", str("coffee, notes"));
            out += member("wp_slug", str("post-" + id));
            out += member("wp_password", str(""));
            out += member("wp_author_id", str("1"));
            out += member("wp_author_display_name", str("admin"));
            out += member("date_created_gmt", date);
            out += member("post_status", str("publish"));
            // An array whose data holds only white space and no values.
            out += member("custom_fields", "<array><data>\n</data></array>");
            out += member("wp_post_format", str("standard"));
            out += member("date_modified", date);
            out += member("date_modified_gmt", date);
            out += member("sticky", "<boolean>0</boolean>");
            out += member("wp_post_thumbnail", "<int>0</int>");
            out += "</struct></value>\n";
        }
        out += "</data></array>\n      </value>\n    </param>\n  </params>\n</methodResponse>\n";
        return out;
    }();
    return answer;
}

// The 1 MB post, in UTF-8.
const std::string &largePost()
{
    // At least 1 << 20 = 1,048,576 bytes, rounded up to whole paragraphs. The markup is left raw
    // here; each serializer does its own escaping.
    static const std::string post = body(1 << 20);
    return post;
}

// A fresh parser per iteration puts the building and destruction of the whole result tree inside
// the timing. The count check of 500 keeps a failed parse from being reported as a fast one.
void BM_ParseRecentPosts_Pelora(benchmark::State &state)
{
    const std::string &answer = recentPostsAnswer();
    for (auto _ : state) {
        TRpcClientParser parser;
        parser.Parse(answer);
        if (!parser.result()->IsArray() || parser.result()->GetArray()->Count() != 500)
            state.SkipWithError("wrong parse");
        benchmark::DoNotOptimize(parser.result());
    }
    // Reports throughput as input bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(BM_ParseRecentPosts_Pelora)->Unit(benchmark::kMillisecond);

void BM_ParseRecentPosts_XmlrpcC(benchmark::State &state)
{
    const std::string &answer = recentPostsAnswer();
    // Raises xmlrpc-c's XML size limit to 64 << 20 = 67,108,864 bytes, so the roughly 5 MB answer
    // is not refused for its size.
    xmlrpc_limit_set(XMLRPC_XML_SIZE_LIMIT_ID, 64u << 20);
    for (auto _ : state) {
        xmlrpc_c::rpcOutcome outcome;
        xmlrpc_c::xml::parseResponse(answer, &outcome);
        const xmlrpc_c::value_array posts(outcome.getResult());
        if (posts.size() != 500)
            state.SkipWithError("wrong parse");
        benchmark::DoNotOptimize(outcome);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(BM_ParseRecentPosts_XmlrpcC)->Unit(benchmark::kMillisecond);

// What the blog manager posts for a new 1 MB post: the request text, then
// its conversion to UTF-8.
void BM_BuildRequest1MB_Pelora(benchmark::State &state)
{
    // The UTF-8 body is turned into the program's own text form once, outside the loop. Only
    // building the value tree and the request is timed.
    const std::string description = cp1252::fromUtf8Html(largePost());
    size_t bytes = 0;
    for (auto _ : state) {
        // The whole value tree is rebuilt each iteration, so allocation is timed just as it is in
        // the xmlrpc-c version below.
        auto post = std::make_shared<TRpcStruct>();
        post->AddString("title", "A large post");
        post->AddString("description", description);
        auto cats = std::make_shared<TRpcArray>();
        cats->AddString("Peer News");
        post->AddArray("categories", cats);
        auto call = std::make_shared<TRpcFunction>();
        call->SetMethodName("metaWeblog.newPost");
        call->AddString("1");
        call->AddString("admin");
        call->AddString("peer-secret-1");
        call->AddStruct(post);
        call->AddBoolean(true);
        const std::string wire = call->BuildRequest();
        bytes = wire.size();
        // Passing the data pointer to DoNotOptimize keeps the compiler from dropping the string's
        // construction as unused.
        benchmark::DoNotOptimize(wire.data());
    }
    // Records the size of the last request written, so the output sizes of the two libraries can
    // be compared.
    state.counters["request_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildRequest1MB_Pelora)->Unit(benchmark::kMillisecond);

void BM_BuildRequest1MB_XmlrpcC(benchmark::State &state)
{
    // xmlrpc-c takes the UTF-8 text as it is, so no conversion step precedes its loop.
    const std::string &description = largePost();
    size_t bytes = 0;
    for (auto _ : state) {
        std::map<std::string, xmlrpc_c::value> post;
        post["title"] = xmlrpc_c::value_string("A large post");
        post["description"] = xmlrpc_c::value_string(description);
        std::vector<xmlrpc_c::value> categories;
        categories.push_back(xmlrpc_c::value_string("Peer News"));
        post["categories"] = xmlrpc_c::value_array(categories);
        xmlrpc_c::paramList params;
        params.add(xmlrpc_c::value_string("1"));
        params.add(xmlrpc_c::value_string("admin"));
        params.add(xmlrpc_c::value_string("peer-secret-1"));
        params.add(xmlrpc_c::value_struct(post));
        params.add(xmlrpc_c::value_boolean(true));
        std::string wire;
        xmlrpc_c::xml::generateCall("metaWeblog.newPost", params, &wire);
        bytes = wire.size();
        benchmark::DoNotOptimize(wire.data());
    }
    state.counters["request_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildRequest1MB_XmlrpcC)->Unit(benchmark::kMillisecond);

void writeFile(const std::string &path, const std::string &bytes)
{
    // The unnamed stream is flushed and closed at the end of the statement.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char **argv)
{
    // Every argument is scanned for --write-inputs before benchmark::Initialize, so this mode runs
    // no benchmarks at all.
    for (int i = 1; i < argc; ++i) {
        constexpr const char *flag = "--write-inputs=";
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) {
            // The directory is used as given, and the two files go directly inside it.
            const std::string dir = argv[i] + std::strlen(flag);
            writeFile(dir + "/answer.xml", recentPostsAnswer());
            writeFile(dir + "/post.html", largePost());
            return 0;
        }
    }
    // Initialize removes the flags it recognises from argc and argv before the benchmarks run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
