#include "store_publishing/xmlrpc/XmlRpcClient.h"

#include "platform/Cp1252.h"
#include "platform/Http.h"
#include "platform/Rtl.h"
#include "store_publishing/xmlrpc/XmlScanner.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Real answers nest a handful of levels. A deeper answer is refused, so that
// nothing (building, reading or freeing the values) recurses without bound.
constexpr size_t kMaxNesting = 256;

bool isBlankText(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

std::string markEmptyValues(std::string_view text)
{
    std::string s(text);
    for (const char *tag : {"string", "value"}) {
        const std::string open = std::string("<") + tag + ">";
        const std::string close = std::string("</") + tag + ">";
        const std::string marked = open + "[NULL]" + close;
        for (const char *inner : {"", "</nil>", "</null>", " "})
            s = rtl::replaceAll(s, open + inner + close, marked, true);
    }
    return s;
}

[[noreturn]] void listIndexError()
{
    throw std::out_of_range("List index out of bounds (-1)");
}

} // namespace

TRpcClientParser::~TRpcClientParser() = default;

TRpcClientParser::Tag TRpcClientParser::classify(std::string_view name)
{
    struct Known { std::string_view name; Tag tag; };
    static constexpr Known known[] = {
        {"VALUE", Tag::Value}, {"STRING", Tag::String}, {"INT", Tag::Int}, {"I4", Tag::Int},
        {"DOUBLE", Tag::Double}, {"DATETIME.ISO8601", Tag::DateTime}, {"BASE64", Tag::Base64},
        {"BOOLEAN", Tag::Boolean}, {"STRUCT", Tag::Struct}, {"ARRAY", Tag::Array}, {"MEMBER", Tag::Member},
        {"NAME", Tag::Name}, {"PARAMS", Tag::Params}};
    for (const Known &k : known) {
        if (k.name.size() != name.size())
            continue;
        size_t i = 0;
        while (i < name.size() && rtl::upCase(name[i]) == k.name[i])
            ++i;
        if (i == name.size())
            return k.tag;
    }
    return Tag::Other;
}

void TRpcClientParser::resetState()
{
    m_containers.clear();
    m_names.clear();
    m_memberMarks.clear();
    m_lastTag = Tag::None;
    m_openTag = Tag::None;
    m_openText.clear();
    m_openTaken = false;
    m_stop = false;
}

void TRpcClientParser::Parse(std::string_view text)
{
    m_result = std::make_shared<TRpcResult>();
    std::string marked;
    if (FixEmptyString) {
        marked = markEmptyValues(text);
        text = marked;
    }
    if (isBlankText(text)) {
        m_result->SetError(RpcEmptyResponseCode, RpcEmptyResponseMessage);
        return;
    }
    if (text.find("xml") == std::string_view::npos) {
        m_result->SetError(RpcInvalidPayloadCode, RpcInvalidPayloadMessage);
        return;
    }
    // Each answer starts from empty stacks: what a broken answer left open
    // must not swallow the values of the next one.
    resetState();
    struct Reset
    {
        TRpcClientParser *p;
        ~Reset() { p->resetState(); }
    } reset{this};
    m_result->Clear();

    xmlscan::XmlScanner scanner(text);
    using Part = xmlscan::XmlScanner::Part;
    while (!m_stop) {
        switch (scanner.next()) {
        case Part::StartTag:
            startTag(classify(scanner.name()));
            break;
        case Part::EndTag:
            endTag(classify(scanner.name()));
            break;
        case Part::Content:
            content(scanner);
            break;
        case Part::Refused:
            // A server has no business declaring entities in an answer.
            m_result->SetError(RpcInvalidPayloadCode, RpcInvalidPayloadMessage);
            return;
        case Part::End:
            return;
        }
    }
}

void TRpcClientParser::startTag(Tag tag)
{
    if (tag == Tag::Struct || tag == Tag::Array) {
        if (m_containers.size() >= kMaxNesting) {
            m_result->SetError(RpcInvalidPayloadCode, RpcInvalidPayloadMessage);
            m_stop = true;
            return;
        }
        if (tag == Tag::Struct)
            m_containers.push_back({std::make_shared<TRpcStruct>(), nullptr});
        else
            m_containers.push_back({nullptr, std::make_shared<TRpcArray>()});
    } else if (tag == Tag::Member) {
        m_memberMarks.push_back(m_names.size());
    }
    m_openTag = tag;
    m_openText.clear();
    m_openTaken = false;
    m_lastTag = tag;
}

void TRpcClientParser::content(const xmlscan::XmlScanner &scanner)
{
    if (m_lastTag == Tag::None)
        return;
    if (scanner.contentIsBlank()) {
        // Blank text only counts when its element closes without anything
        // else in it: "<string> </string>" is a blank, "<value>\n<struct>" is
        // layout.
        if (m_openTag != Tag::None && !m_openTaken) {
            m_openText.clear();
            scanner.appendContent(m_openText);
        }
        return;
    }
    m_openTaken = true;
    if (m_lastTag == Tag::Name) {
        std::string name;
        scanner.appendContent(name);
        m_names.push_back(std::move(name));
        return;
    }
    if (m_lastTag == Tag::Value || m_lastTag == Tag::String) {
        // A value without a type element is a string.
        std::string stored;
        scanner.appendStoredContent(stored);
        if (FixEmptyString && stored == "[NULL]")
            stored.clear();
        takeString(std::move(stored));
        return;
    }
    std::string text;
    scanner.appendContent(text);
    takeValue(m_lastTag, text);
}

void TRpcClientParser::takeString(std::string stored)
{
    m_lastTag = Tag::None;
    if (m_containers.empty()) {
        // A value outside any container is the result; a later one replaces it.
        m_result->SetStoredString(std::move(stored));
    } else if (Container &top = m_containers.back(); top.structValue) {
        top.structValue->addStoredString(popName(), std::move(stored));
    } else {
        top.arrayValue->addStoredString(std::move(stored));
    }
}

void TRpcClientParser::takeValue(Tag tag, const std::string &text)
{
    m_lastTag = Tag::None;
    TRpcDataType type;
    switch (tag) {
    case Tag::Int: type = TRpcDataType::Integer; break;
    case Tag::Double: type = TRpcDataType::Float; break;
    case Tag::DateTime: type = TRpcDataType::DateTime; break;
    case Tag::Base64: type = TRpcDataType::Base64; break;
    case Tag::Boolean: type = TRpcDataType::Boolean; break;
    default: return; // other tags take nothing
    }
    if (!m_containers.empty()) {
        Container &top = m_containers.back();
        if (top.structValue)
            top.structValue->AddFromText(type, popName(), text);
        else
            top.arrayValue->AddFromText(type, text);
        return;
    }
    switch (type) {
    case TRpcDataType::Integer: m_result->SetInteger(textToInteger(text)); break;
    case TRpcDataType::Float: m_result->SetFloat(textToFloat(text)); break;
    case TRpcDataType::DateTime: m_result->SetDateTime(ISO8601ToDateTime(text)); break;
    case TRpcDataType::Base64: m_result->SetBase64Text(text); break;
    case TRpcDataType::Boolean: m_result->SetBoolean(textToBoolean(text)); break;
    default: break;
    }
}

std::string TRpcClientParser::popName()
{
    const size_t floor = m_memberMarks.empty() ? 0 : m_memberMarks.back();
    if (m_names.size() <= floor)
        listIndexError();
    std::string name = std::move(m_names.back());
    m_names.pop_back();
    return name;
}

// Pops the open container and hands it on: to the result when it was the
// outermost, else to the array or struct it is nested in.
void TRpcClientParser::closeContainer()
{
    Container done = std::move(m_containers.back());
    m_containers.pop_back();
    if (m_containers.empty()) {
        if (done.structValue)
            m_result->SetStruct(std::move(done.structValue));
        else
            m_result->SetArray(std::move(done.arrayValue));
        return;
    }
    Container &top = m_containers.back();
    if (top.arrayValue) {
        if (done.structValue)
            top.arrayValue->AddStruct(std::move(done.structValue));
        else
            top.arrayValue->AddArray(std::move(done.arrayValue));
    } else {
        std::string name = popName();
        if (done.structValue)
            top.structValue->AddStruct(std::move(name), std::move(done.structValue));
        else
            top.structValue->AddArray(std::move(name), std::move(done.arrayValue));
    }
}

void TRpcClientParser::endTag(Tag tag)
{
    // An element that closes with no value taken: "<string></string>" and
    // "<value></value>" are empty strings, "<name></name>" an empty name.
    if (tag == m_openTag && !m_openTaken) {
        m_openTaken = true;
        if (tag == Tag::String || tag == Tag::Value)
            takeString(std::move(m_openText));
        else if (tag == Tag::Name)
            m_names.push_back(std::move(m_openText));
        m_openText.clear();
    }
    m_openTag = Tag::None;

    switch (tag) {
    case Tag::Member:
        // Names of this member that found no value go with it.
        if (!m_memberMarks.empty()) {
            if (m_names.size() > m_memberMarks.back())
                m_names.resize(m_memberMarks.back());
            m_memberMarks.pop_back();
        }
        break;
    case Tag::Struct:
    case Tag::Array:
        if (m_containers.empty())
            listIndexError();
        // A closing struct tag also closes an open array; a closing array tag
        // closes only an array.
        if (tag == Tag::Struct || m_containers.back().arrayValue)
            closeContainer();
        break;
    case Tag::Params:
        if (m_containers.empty())
            break;
        if (m_containers.back().structValue) {
            m_result->SetStruct(std::move(m_containers.back().structValue));
            m_containers.pop_back();
        }
        if (!m_containers.empty() && m_containers.back().arrayValue)
            m_result->SetArray(std::move(m_containers.back().arrayValue));
        m_containers.clear();
        m_names.clear();
        m_memberMarks.clear();
        break;
    default:
        break;
    }
}

// ---- TRpcCaller ----

std::string rpcRequestBytes(std::string_view text)
{
    // The UTF-8 form of each byte from 0x80 up, made once from the code page.
    struct Utf8 { char bytes[3]; uint8_t size; };
    static const std::array<Utf8, 128> high = [] {
        std::array<Utf8, 128> t{};
        for (int b = 0x80; b < 0x100; ++b) {
            const std::string u = cp1252::toUtf8(std::string(1, static_cast<char>(b)));
            Utf8 &e = t[static_cast<size_t>(b - 0x80)];
            e.size = static_cast<uint8_t>(u.size());
            std::copy(u.begin(), u.end(), e.bytes);
        }
        return t;
    }();
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const size_t n = text.size();
    // Most of a post is ASCII: eight bytes at a time while no high bit is set.
    auto asciiRun = [p, n](size_t i) {
        constexpr uint64_t highBits = 0x8080808080808080ull;
        while (i + 8 <= n) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (word & highBits)
                break;
            i += 8;
        }
        while (i < n && p[i] < 0x80)
            ++i;
        return i;
    };
    size_t size = 0;
    for (size_t i = 0; i < n;) {
        const size_t j = asciiRun(i);
        size += j - i;
        if (j < n)
            size += high[p[j] - 0x80].size;
        i = j + 1;
    }
    std::string out(size, '\0');
    char *w = out.data();
    for (size_t i = 0; i < n;) {
        const size_t j = asciiRun(i);
        std::memcpy(w, p + i, j - i);
        w += j - i;
        if (j < n) {
            const Utf8 &e = high[p[j] - 0x80];
            std::memcpy(w, e.bytes, e.size);
            w += e.size;
        }
        i = j + 1;
    }
    return out;
}

IRpcResult TRpcCaller::Execute(const IRpcFunction &call)
{
    IRpcResult r = ExecuteText(call->BuildRequest());
    call->Clear();
    return r;
}

IRpcResult TRpcCaller::ExecuteText(const std::string &text)
{
    LastRequest = text;
    std::string response = PostRequest(text);
    LastResponse = std::move(response);
    Parse(LastResponse);
    return result();
}

std::string TRpcCaller::url() const
{
    if (UseSSL)
        return "https://" + Host + ":" + std::to_string(Port) + EndPoint;
    if (Port == 80)
        return "http://" + Host + EndPoint;
    return "http://" + Host + ":" + std::to_string(Port) + EndPoint;
}

std::string TRpcCaller::PostRequest(const std::string &text)
{
    http::Request request;
    request.method = http::Request::Method::Post;
    // A plain HTTP/1.0 POST, as the blog servers of this program have always
    // been spoken to.
    request.version = http::Request::Version::Http10;
    request.url = cp1252::toUtf8(url());
    request.body = rpcRequestBytes(text);
    request.headers = {
        {"Accept", "*/*"},
        {"Content-Type", "text/xml"},
        {"Connection", "Keep-Alive"},
        {"Content-Length", std::to_string(request.body.size())},
        {"User-Agent", UserAgent},
    };
    if (!ProxyHost.empty()) {
        // Typed into the Proxy Server dialog: the characters, as UTF-8.
        request.proxy.host = cp1252::toUtf8(ProxyHost);
        request.proxy.port = ProxyPort;
        request.proxy.user = cp1252::toUtf8(ProxyUser);
        request.proxy.password = cp1252::toUtf8(ProxyPassword);
        request.proxy.basicAuth = ProxyBasicAuth;
    }
    if (UseSSL) {
        request.caFile = SSLRootCertFile;
        request.clientCertFile = SSLCertFile;
        request.clientKeyFile = SSLKeyFile;
    }
    request.connectTimeoutMs = connectTimeoutMs;
    request.lowSpeedSeconds = lowSpeedSeconds;

    http::Response response = http::perform(request);
    http::raiseForStatus(response);
    return std::move(response.body);
}
