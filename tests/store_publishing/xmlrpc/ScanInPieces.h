#pragma once
// A text read by the XML scanner whole and fed in pieces, each as its parts
// in text, one a line, so that the two readings compare as strings: what the
// streaming test and the XML-RPC fuzz target check.
#include "store_publishing/xmlrpc/XmlScanner.h"

#include <string>
#include <string_view>
#include <vector>

namespace scaninpieces {

using Part = xmlscan::XmlScanner::Part;

// Where a text is cut into pieces: the ends of all pieces but the last.
using Splits = std::vector<size_t>;

template<typename Feed>
void feedInPieces(std::string_view text, const Splits &splits, Feed &&feed)
{
    size_t from = 0;
    for (size_t at : splits) {
        feed(text.substr(from, at - from));
        from = at;
    }
    feed(text.substr(from));
}

inline std::string partText(xmlscan::XmlScanner &scanner, Part part)
{
    switch (part) {
    case Part::StartTag:
        return "<" + std::string(scanner.name()) + ">";
    case Part::EndTag:
        return "</" + std::string(scanner.name()) + ">";
    case Part::Content: {
        std::string content;
        scanner.appendContent(content);
        return (scanner.contentIsBlank() ? "blank[" : "text[") + content + "]";
    }
    case Part::End:
        return "end";
    case Part::Refused:
        return "refused";
    case Part::More:
        return "more";
    }
    return "?";
}

// Parts up to the end or a refusal, one a line; More only where `fed`
// allows it. False when a fed document wants more.
inline bool takeParts(xmlscan::XmlScanner &scanner, std::string &out, bool fed)
{
    for (int n = 0; n < 1000000; ++n) {
        const Part part = scanner.next();
        if (part == Part::More && fed)
            return false;
        out += partText(scanner, part) + "\n";
        if (part == Part::End || part == Part::Refused || part == Part::More)
            return true;
    }
    return true;
}

inline std::string scannedWhole(std::string_view text)
{
    xmlscan::XmlScanner scanner(text);
    std::string out;
    takeParts(scanner, out, false);
    return out;
}

// The text fed in pieces. A scanner that holds the document whole (its
// encoding can only be judged whole) gives it back in `held`; `parts` are
// what it gave before that, none if it reads as it should.
struct FedScan
{
    std::string parts;
    bool heldWhole = false;
    std::string held;
};

inline FedScan scannedFed(std::string_view text, const Splits &splits)
{
    xmlscan::XmlScanner scanner;
    FedScan scan;
    bool over = false;
    feedInPieces(text, splits, [&](std::string_view piece) {
        scanner.feed(piece);
        if (!over)
            over = takeParts(scanner, scan.parts, true);
    });
    scanner.finish();
    scan.heldWhole = scanner.holdsWholeDocument();
    if (scan.heldWhole)
        scan.held = scanner.takeHeldDocument();
    else if (!over)
        takeParts(scanner, scan.parts, false);
    return scan;
}

} // namespace scaninpieces
