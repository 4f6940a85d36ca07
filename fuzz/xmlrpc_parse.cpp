// libFuzzer target: the XML-RPC response parser over arbitrary server bytes.
// Besides crashes and hangs it checks that what a parse keeps stays within a
// small multiple of the input's size, and that the answer fed in pieces (as
// it arrives from the network) reads exactly as the whole answer: the same
// scanner parts, the same result, items and exceptions.
#include "../tests/store_publishing/xmlrpc/RpcDump.h"
#include "../tests/store_publishing/xmlrpc/ScanInPieces.h"
#include "store_publishing/xmlrpc/XmlRpcClient.h"
#include "store_publishing/xmlrpc/XmlScanner.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace {

// Bytes a value tree holds: its texts plus a flat charge per item.
size_t retained(const RpcItem &item, int depth);

size_t retainedStruct(const RpcStruct &s, int depth)
{
    size_t n = 0;
    for (int i = 0; i < s.count(); ++i)
        n += 64 + s.getNames()[static_cast<size_t>(i)].size() + retained(s.getItem(i), depth + 1);
    return n;
}

size_t retained(const RpcItem &item, int depth)
{
    if (depth > 1000)
        std::abort(); // the parser's nesting limit failed
    switch (item.getDataType()) {
    case RpcDataType::String:
        return item.getStoredString().size() + item.getString().size();
    case RpcDataType::Base64:
        return item.getBase64Text().size() + item.getBinary().size() / 4;
    case RpcDataType::Struct:
        return retainedStruct(*item.getStruct(), depth);
    case RpcDataType::Array: {
        size_t n = 0;
        const RpcArrayPtr a = item.getArray();
        for (int i = 0; i < a->count(); ++i)
            n += 64 + retained(a->getItem(i), depth + 1);
        return n;
    }
    default:
        return 0;
    }
}

// Whether content is blank is decided without decoding it; it must agree
// with the decoded text.
void checkContent(std::string_view text)
{
    xmlscan::XmlScanner scanner(text);
    for (int parts = 0; parts < 100000; ++parts) {
        const auto part = scanner.next();
        if (part == xmlscan::XmlScanner::Part::End || part == xmlscan::XmlScanner::Part::Refused)
            return;
        if (part != xmlscan::XmlScanner::Part::Content)
            continue;
        std::string decoded;
        scanner.appendContent(decoded);
        bool blank = true;
        for (char c : decoded)
            blank = blank && static_cast<unsigned char>(c) <= ' ';
        if (blank != scanner.contentIsBlank())
            std::abort();
    }
}

// ---- Whole against fed in pieces ----

// The ends of the pieces: every `step` bytes, or, with step 0, cuts drawn
// from the input's own bytes.
std::vector<size_t> cuts(std::string_view text, size_t step)
{
    std::vector<size_t> out;
    if (step > 0) {
        for (size_t at = step; at < text.size(); at += step)
            out.push_back(at);
        return out;
    }
    uint32_t h = 2166136261u;
    for (size_t at = 0; at < text.size();) {
        h = (h ^ static_cast<unsigned char>(text[at])) * 16777619u;
        at += 1 + (h >> 8) % 97;
        if (at < text.size())
            out.push_back(at);
    }
    return out;
}

void checkScannerInPieces(std::string_view text, const std::vector<size_t> &ends)
{
    const scaninpieces::FedScan fed = scaninpieces::scannedFed(text, ends);
    if (fed.heldWhole) {
        // No parts of a document that was then held whole, and the document
        // as it came.
        if (!fed.parts.empty() || fed.held != text)
            std::abort();
        return;
    }
    if (fed.parts != scaninpieces::scannedWhole(text))
        std::abort();
}

// A parser's reading: the items handed on, what was thrown, the result.
std::string reading(bool listing, const std::function<void(RpcResponseParser &)> &read)
{
    RpcResponseParser parser;
    std::string out;
    if (listing) {
        parser.listMembers = {"postid", "title"};
        parser.onListItem = [&out](const RpcItem &item) {
            out += dumpItem(item) + "\n";
            if (out.size() > 300)
                throw std::length_error("listed enough");
        };
    }
    try {
        read(parser);
    } catch (const std::exception &e) {
        out += std::string("throws ") + typeid(e).name() + ": " + e.what() + "\n";
    }
    return out + (parser.result() ? dumpResult(*parser.result()) : std::string("no result"));
}

void checkParserInPieces(std::string_view text, const std::vector<size_t> &ends)
{
    for (bool listing : {false, true}) {
        const std::string whole = reading(listing, [&](RpcResponseParser &p) { p.parse(text); });
        const std::string fed = reading(listing, [&](RpcResponseParser &p) {
            p.begin();
            scaninpieces::feedInPieces(text, ends, [&](std::string_view piece) { p.feed(piece); });
            p.finish();
        });
        if (fed != whole)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    checkContent(text);
    for (size_t step : {size_t{0}, size_t{1}, size_t{7}, size_t{4096}}) {
        const std::vector<size_t> ends = cuts(text, step);
        checkScannerInPieces(text, ends);
        checkParserInPieces(text, ends);
    }
    for (bool fix : {false, true}) {
        RpcResponseParser parser;
        parser.fixEmptyString = fix;
        try {
            parser.parse(text);
        } catch (const std::exception &) {
            // Conversion and list errors are part of the contract; the result
            // keeps what it had so far.
        }
        const RpcResultPtr &r = parser.result();
        if (r && !r->isError() && retained(*r, 0) > 32 * size + 4096)
            std::abort();
    }
    // The posts list's reading: items handed on one by one, most members of
    // their structs passed over.
    {
        RpcResponseParser parser;
        parser.listMembers = {"postid", "title"};
        size_t handed = 0;
        parser.onListItem = [&handed](const RpcItem &item) { handed += retained(item, 0); };
        try {
            parser.parse(text);
        } catch (const std::exception &) {
        }
        const RpcResultPtr &r = parser.result();
        if (handed > 32 * size + 4096 || (r && !r->isError() && retained(*r, 0) > 32 * size + 4096))
            std::abort();
    }
    return 0;
}
