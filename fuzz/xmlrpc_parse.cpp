// libFuzzer target: the XML-RPC response parser over arbitrary server bytes.
// Besides crashes and hangs it checks that what a parse keeps stays within a
// small multiple of the input's size.
#include "store_publishing/xmlrpc/XmlRpcClient.h"
#include "store_publishing/xmlrpc/XmlScanner.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    checkContent(text);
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
