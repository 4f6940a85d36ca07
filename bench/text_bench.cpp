// A fragment of N MB with 30,000 tags per MB (5 MB: 150,000 tags),
// through the functions that walk every tag. Compare the 1 MB and 5 MB times:
// a linear function takes about five times as long, and 5 MB well under a
// second.
#include "foundation/HtmlText.h"
#include "foundation/Rtf.h"
#include "foundation/TagParser.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string fragment(size_t megabytes)
{
    std::string html;
    const size_t units = megabytes * 5000;
    html.reserve(megabytes * 1000000 + 1000);
    for (size_t i = 0; i < units; ++i) {
        const std::string n = std::to_string(i);
        std::string unit = "<p>Caf\xe9 item " + n + " with <a href=\"dir/page" + n
                           + ".htm\">a link &amp; text</a>"
                             " and an image <img src='img/p"
                           + n + ".gif' alt=\"x\"><br>and words</p>\r\n";
        unit.append(200 - std::min<size_t>(unit.size(), 200), 'w');
        html += unit;
    }
    return html;
}

void BM_FixRelativeURLs(benchmark::State &state)
{
    const std::string html = fragment(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(RelativeUrlFixer::fixRelativeUrLs("http://host/dir/index.htm", html));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}

void BM_HtmlToText(benchmark::State &state)
{
    const std::string html = fragment(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(htmlToText(html));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}

void BM_HtmlToRtfAndBack(benchmark::State &state)
{
    const std::string html = fragment(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(rtfToHtml(htmlToRtf(html)));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}

// A post body made ready for the server, against the plain removal of its
// line breaks over the same bytes (the reference of the same run).
void BM_StripBodyLineBreaks(benchmark::State &state)
{
    const std::string html = fragment(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(stripBodyLineBreaks(html));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}

void BM_StripLineBreaks(benchmark::State &state)
{
    const std::string html = fragment(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(stripLineBreaks(html, false));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}

} // namespace

BENCHMARK(BM_StripBodyLineBreaks)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripLineBreaks)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixRelativeURLs)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlToText)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlToRtfAndBack)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
