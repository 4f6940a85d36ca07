// Handing documents to the editing component and reading them back, by size.
#include "bench/editing_startup_doc.h"
#include "platform/editing/HtmlEditor.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Built on the first call, after main has created the QApplication; every benchmark then shares
// one shown editor, so the engine's start-up is paid only once.
HtmlEditor *editor()
{
    static std::unique_ptr<HtmlEditor> edit = [] {
        auto e = std::make_unique<HtmlEditor>();
        e->timeout = 120;
        e->resize(783, 533);
        e->show();
        return e;
    }();
    return edit.get();
}

// Appends paragraphs until the body reaches at least `bytes`, so it can overshoot by up to one
// paragraph; each label is the body's length so far, e.g. the first reads "Paragraph 0".
std::string documentOf(int64_t bytes)
{
    std::string body;
    while (static_cast<int64_t>(body.size()) < bytes)
        body += "<p>Paragraph " + std::to_string(body.size()) + " with <b>bold</b> and caf\xE9.</p>";
    return "<html><head><title>x</title></head><body>" + body + "</body></html>";
}

void BM_SetAndReadBody(benchmark::State &state)
{
    const std::string html = documentOf(state.range(0));
    for (auto _ : state) {
        // A failed load ends the run with an error instead of timing reads of a stale document.
        if (!editor()->setDocumentHtml(html)) {
            state.SkipWithError("load timed out");
            break;
        }
        benchmark::DoNotOptimize(editor()->bodyHtml());
    }
    // Counts the requested size rather than html.size(), which is slightly larger.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetAndReadBody)->Arg(10 << 10)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_ExecAndReadBody(benchmark::State &state)
{
    // Loaded once, outside the timed loop; each iteration applies Bold to the whole body and reads
    // it back.
    editor()->setDocumentHtml(documentOf(20 << 10));
    for (auto _ : state) {
        editor()->execCommand(EditCommand::SelectAll);
        editor()->execCommand(EditCommand::Bold);
        benchmark::DoNotOptimize(editor()->bodyHtml());
    }
}
BENCHMARK(BM_ExecAndReadBody)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    registerEditingScheme();
    // Qt WebEngine needs this attribute set before the QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
