#include "store_publishing/xmlrpc/XmlRpcClient.h"

#include "platform/text/Cp1252.h"
#include "platform/network/Http.h"
#include "platform/text/StringUtils.h"
#include "store_publishing/xmlrpc/XmlScanner.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
            s = strings::replaceAll(s, open + inner + close, marked, strings::Case::Insensitive);
    }
    return s;
}

[[noreturn]] void listIndexError()
{
    throw std::out_of_range("List index out of bounds (-1)");
}

// The errors of reading a value: what a server sent that does not convert,
// or does not fit where it stands.
bool isReadingError(const std::exception &e)
{
    return dynamic_cast<const RpcConvertError *>(&e) || dynamic_cast<const std::out_of_range *>(&e)
           || dynamic_cast<const XmlRpcError *>(&e);
}

} // namespace

// An answer read while it arrives.
struct RpcResponseParser::Feeding
{
    xmlscan::XmlScanner scanner;
    // With fixEmptyString the answer is marked whole first, so it is held.
    bool holding = false;
    std::string held;
    // Nothing more is read: the end of the answer, a refusal, the nesting
    // limit, or a reading error followed by the answer's closing tag.
    bool over = false;
    // A reading error; it stands when the answer then closes, as in parse().
    std::exception_ptr failure;
    bool failureStands = false;
};

RpcResponseParser::RpcResponseParser() = default;
RpcResponseParser::~RpcResponseParser() = default;

RpcResponseParser::Tag RpcResponseParser::classify(std::string_view name)
{
    struct Known
    {
        std::string_view name;
        Tag tag;
    };
    static constexpr Known known[] = {{"VALUE", Tag::Value},   {"STRING", Tag::String},
                                      {"INT", Tag::Int},       {"I4", Tag::Int},
                                      {"I8", Tag::I8},         {"NIL", Tag::Nil},
                                      {"DOUBLE", Tag::Double}, {"DATETIME.ISO8601", Tag::DateTime},
                                      {"BASE64", Tag::Base64}, {"BOOLEAN", Tag::Boolean},
                                      {"STRUCT", Tag::Struct}, {"ARRAY", Tag::Array},
                                      {"MEMBER", Tag::Member}, {"NAME", Tag::Name},
                                      {"PARAMS", Tag::Params}, {"METHODRESPONSE", Tag::MethodResponse}};
    auto match = [](std::string_view n) {
        for (const Known &k : known) {
            if (k.name.size() != n.size())
                continue;
            size_t i = 0;
            // ASCII letters only: "i" is "I" in every locale here.
            while (i < n.size() && (n[i] >= 'a' && n[i] <= 'z' ? n[i] - 32 : n[i]) == k.name[i])
                ++i;
            if (i == n.size())
                return k.tag;
        }
        return Tag::Other;
    };
    const Tag tag = match(name);
    if (tag != Tag::Other)
        return tag;
    // Java servers write the extension types with a prefix: <ex:nil/>, <ex:i8>.
    if (const size_t colon = name.rfind(':'); colon != std::string_view::npos) {
        const Tag local = match(name.substr(colon + 1));
        if (local == Tag::Nil || local == Tag::I8)
            return local;
    }
    return Tag::Other;
}

void RpcResponseParser::resetState()
{
    m_containers.clear();
    m_names.clear();
    m_memberMarks.clear();
    m_lastTag = Tag::None;
    m_openTag = Tag::None;
    m_openText.clear();
    m_openTaken = false;
    m_stop = false;
    m_complete = false;
    m_skipping = false;
    m_skipMembers = 0;
    m_skipStructs = 0;
}

// The open container is a struct that is an item of the outermost array.
bool RpcResponseParser::inListStruct() const
{
    return m_containers.size() == 2 && m_containers[0].arrayValue && m_containers[1].structValue;
}

// An item was just added to the outermost array: a listing takes it from there.
void RpcResponseParser::handOnListItem()
{
    if (!onListItem || m_containers.size() != 1 || !m_containers[0].arrayValue)
        return;
    RpcArray &list = *m_containers[0].arrayValue;
    const int last = list.count() - 1;
    if (last < 0)
        return;
    onListItem(list.getItem(last));
    list.remove(last);
}

bool RpcResponseParser::keepsMember(std::string_view name) const
{
    if (listMembers.empty())
        return true;
    for (const std::string &kept : listMembers) {
        if (strings::equalsIgnoringCase(kept, name))
            return true;
    }
    return false;
}

bool RpcResponseParser::skipTag(bool start, Tag tag)
{
    if (tag == Tag::Member) {
        if (start) {
            ++m_skipMembers;
            return false;
        }
        return --m_skipMembers == 0;
    }
    if (tag == Tag::Struct) {
        if (start) {
            ++m_skipStructs;
            return false;
        }
        // The struct of the member itself closing: its end tag was left out.
        if (m_skipStructs == 0)
            return true;
        --m_skipStructs;
        return false;
    }
    return !start && tag == Tag::MethodResponse;
}

void RpcResponseParser::parse(std::string_view text)
{
    m_result = std::make_shared<RpcResult>();
    std::string marked;
    if (fixEmptyString) {
        marked = markEmptyValues(text);
        text = marked;
    }
    if (isBlankText(text)) {
        m_result->setError(rpcEmptyResponseCode, rpcEmptyResponseMessage);
        return;
    }
    if (text.find("xml") == std::string_view::npos && !xmlscan::isUtf16(text)) {
        m_result->setError(rpcInvalidPayloadCode, rpcInvalidPayloadMessage);
        return;
    }
    // Each answer starts from empty stacks: what a broken answer left open
    // must not swallow the values of the next one.
    resetState();
    struct Reset
    {
        RpcResponseParser *p;
        ~Reset() { p->resetState(); }
    } reset{this};
    m_result->clear();

    xmlscan::XmlScanner scanner(text);
    using Part = xmlscan::XmlScanner::Part;
    try {
        while (!m_stop) {
            const Part part = scanner.next();
            // The end of the text, or a document that declares entities: a
            // server has no business doing that in an answer.
            if (part != Part::StartTag && part != Part::EndTag && part != Part::Content)
                break;
            takePart(scanner, part);
        }
    } catch (const std::exception &e) {
        // A value cut off by the end of the answer ("2026-12" of a date) is
        // the cut's doing, not the server's: the answer is incomplete.
        if (!isReadingError(e))
            throw;
        for (Part part = scanner.next(); part != Part::End && part != Part::Refused; part = scanner.next()) {
            if (part == Part::EndTag && classify(scanner.name()) == Tag::MethodResponse)
                throw;
        }
        m_complete = false;
    }
    // An answer cut short parses as far as it goes ("<int>1" of "<int>17"),
    // so what it held is no result.
    if (!m_complete)
        m_result->setError(rpcInvalidPayloadCode, rpcInvalidPayloadMessage);
}

void RpcResponseParser::takePart(xmlscan::XmlScanner &scanner, xmlscan::XmlScanner::Part part)
{
    using Part = xmlscan::XmlScanner::Part;
    if (m_skipping) {
        // Nothing of a skipped value is read, only its end looked for.
        if (part == Part::Content || !skipTag(part == Part::StartTag, classify(scanner.name())))
            return;
        m_skipping = false;
        m_skipMembers = 0;
        m_skipStructs = 0;
        m_lastTag = Tag::None;
        m_openTag = Tag::None;
    }
    if (part == Part::StartTag)
        startTag(classify(scanner.name()));
    else if (part == Part::EndTag)
        endTag(classify(scanner.name()));
    else
        content(scanner);
}

void RpcResponseParser::begin()
{
    m_result = std::make_shared<RpcResult>();
    resetState();
    m_result->clear();
    m_feeding = std::make_unique<Feeding>();
    m_feeding->holding = fixEmptyString;
}

void RpcResponseParser::abandonFeeding()
{
    m_feeding.reset();
    resetState();
}

bool RpcResponseParser::readsAtFinish() const
{
    return m_feeding && (m_feeding->holding || !m_feeding->scanner.readsWhileFed());
}

void RpcResponseParser::feed(std::string_view bytes)
{
    if (!m_feeding)
        return;
    Feeding &f = *m_feeding;
    if (f.holding) {
        f.held.append(bytes);
        return;
    }
    if (f.over)
        return;
    f.scanner.feed(bytes);
    readFed();
}

// Takes the parts that the bytes at hand make, as parse() takes them.
void RpcResponseParser::readFed()
{
    using Part = xmlscan::XmlScanner::Part;
    Feeding &f = *m_feeding;
    try {
        while (!f.over) {
            f.scanner.setDiscarding(m_skipping || f.failure);
            const Part part = f.scanner.next();
            if (part == Part::More)
                return;
            if (part != Part::StartTag && part != Part::EndTag && part != Part::Content) {
                f.over = true;
                return;
            }
            if (f.failure) {
                // After a reading error only the answer's end is looked for.
                if (part == Part::EndTag && classify(f.scanner.name()) == Tag::MethodResponse) {
                    f.failureStands = true;
                    f.over = true;
                }
                continue;
            }
            try {
                takePart(f.scanner, part);
            } catch (const std::exception &e) {
                if (!isReadingError(e))
                    throw;
                f.failure = std::current_exception();
            }
            if (m_stop)
                f.over = true;
        }
    } catch (...) {
        abandonFeeding();
        throw;
    }
}

void RpcResponseParser::finish()
{
    if (!m_feeding)
        return;
    Feeding &f = *m_feeding;
    if (!f.holding)
        f.scanner.finish();
    if (f.holding || f.scanner.holdsWholeDocument()) {
        // The answer could not be read before its end: it is read whole.
        const std::string text = f.holding ? std::move(f.held) : f.scanner.takeHeldDocument();
        m_feeding.reset();
        parse(text);
        return;
    }
    struct Reset
    {
        RpcResponseParser *p;
        ~Reset() { p->abandonFeeding(); }
    } reset{this};
    if (!f.over)
        readFed();
    if (f.failure) {
        if (f.failureStands)
            std::rethrow_exception(f.failure);
        m_complete = false;
    }
    if (!m_complete)
        m_result->setError(rpcInvalidPayloadCode, rpcInvalidPayloadMessage);
}

void RpcResponseParser::startTag(Tag tag)
{
    if (tag == Tag::Struct || tag == Tag::Array) {
        if (m_containers.size() >= kMaxNesting) {
            m_result->setError(rpcInvalidPayloadCode, rpcInvalidPayloadMessage);
            m_stop = true;
            return;
        }
        if (tag == Tag::Struct)
            m_containers.push_back({std::make_shared<RpcStruct>(), nullptr});
        else
            m_containers.push_back({nullptr, std::make_shared<RpcArray>()});
    } else if (tag == Tag::Member) {
        m_memberMarks.push_back(m_names.size());
    }
    m_openTag = tag;
    m_openText.clear();
    m_openTaken = false;
    m_lastTag = tag;
}

void RpcResponseParser::content(xmlscan::XmlScanner &scanner)
{
    if (m_lastTag == Tag::None)
        return;
    if (scanner.contentIsBlank()) {
        // Blank text only counts when its element closes without anything
        // else in it: "<string> </string>" is a blank, "<value>\n<struct>" is
        // layout.
        if (m_openTag != Tag::None && !m_openTaken) {
            m_openText.clear();
            scanner.takeContent(m_openText);
        }
        return;
    }
    m_openTaken = true;
    if (m_lastTag == Tag::Name) {
        std::string name;
        scanner.takeContent(name);
        m_names.push_back(std::move(name));
        return;
    }
    if (m_lastTag == Tag::Value || m_lastTag == Tag::String) {
        // A value without a type element is a string.
        std::string text;
        scanner.takeContent(text);
        if (fixEmptyString && text == "[NULL]")
            text.clear();
        takeString(std::move(text));
        return;
    }
    std::string text;
    scanner.takeContent(text);
    takeValue(m_lastTag, text);
}

void RpcResponseParser::takeString(std::string characters)
{
    m_lastTag = Tag::None;
    if (m_containers.empty()) {
        // A value outside any container is the result; a later one replaces it.
        m_result->setCharacters(std::move(characters));
    } else if (Container &top = m_containers.back(); top.structValue) {
        top.structValue->addCharacters(popName(), std::move(characters));
    } else {
        top.arrayValue->addCharacters(std::move(characters));
        handOnListItem();
    }
}

void RpcResponseParser::takeValue(Tag tag, const std::string &text)
{
    m_lastTag = Tag::None;
    RpcDataType type;
    switch (tag) {
    case Tag::Int:
        type = RpcDataType::Integer;
        break;
    case Tag::Double:
        type = RpcDataType::Float;
        break;
    case Tag::DateTime:
        type = RpcDataType::DateTime;
        break;
    case Tag::Base64:
        type = RpcDataType::Base64;
        break;
    case Tag::Boolean:
        type = RpcDataType::Boolean;
        break;
    case Tag::I8:
        // A 64-bit integer does not fit the value model: it is read as its
        // decimal text, like the ids that servers send as <int>.
        takeString(int64Text(text));
        return;
    default:
        return; // other tags take nothing
    }
    if (!m_containers.empty()) {
        Container &top = m_containers.back();
        if (top.structValue)
            top.structValue->addFromText(type, popName(), text);
        else
            top.arrayValue->addFromText(type, text);
        handOnListItem();
        return;
    }
    switch (type) {
    case RpcDataType::Integer:
        m_result->setInteger(textToInteger(text));
        break;
    case RpcDataType::Float:
        m_result->setFloat(textToFloat(text));
        break;
    case RpcDataType::DateTime:
        m_result->setDateTime(iso8601ToDateTime(text));
        break;
    case RpcDataType::Base64:
        m_result->setBase64Text(text);
        break;
    case RpcDataType::Boolean:
        m_result->setBoolean(textToBoolean(text));
        break;
    default:
        break;
    }
}

std::string RpcResponseParser::popName()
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
void RpcResponseParser::closeContainer()
{
    Container done = std::move(m_containers.back());
    m_containers.pop_back();
    if (m_containers.empty()) {
        if (done.structValue)
            m_result->setStruct(std::move(done.structValue));
        else
            m_result->setArray(std::move(done.arrayValue));
        return;
    }
    Container &top = m_containers.back();
    if (top.arrayValue) {
        if (done.structValue)
            top.arrayValue->addStruct(std::move(done.structValue));
        else
            top.arrayValue->addArray(std::move(done.arrayValue));
        handOnListItem();
    } else {
        std::string name = popName();
        if (done.structValue)
            top.structValue->addStruct(std::move(name), std::move(done.structValue));
        else
            top.structValue->addArray(std::move(name), std::move(done.arrayValue));
    }
}

void RpcResponseParser::endTag(Tag tag)
{
    // An element that closes with no value taken: "<string></string>" and
    // "<value></value>" are empty strings, "<name></name>" an empty name.
    if (tag == m_openTag && !m_openTaken) {
        m_openTaken = true;
        if (tag == Tag::String || tag == Tag::Value)
            takeString(std::move(m_openText));
        else if (tag == Tag::Nil) // an empty value, which keeps its place
            takeString({});
        else if (tag == Tag::Name)
            m_names.push_back(std::move(m_openText));
        m_openText.clear();
    }
    m_openTag = Tag::None;
    // A member a listing does not keep: its value is passed over up to the
    // member's end tag.
    if (tag == Tag::Name && !listMembers.empty() && inListStruct() && !m_names.empty() && !keepsMember(m_names.back())) {
        m_skipping = true;
        m_skipMembers = 1;
        m_skipStructs = 0;
    }

    switch (tag) {
    case Tag::MethodResponse:
        m_complete = true;
        m_stop = true;
        break;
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
            m_result->setStruct(std::move(m_containers.back().structValue));
            m_containers.pop_back();
        }
        if (!m_containers.empty() && m_containers.back().arrayValue)
            m_result->setArray(std::move(m_containers.back().arrayValue));
        m_containers.clear();
        m_names.clear();
        m_memberMarks.clear();
        break;
    default:
        break;
    }
}

// ---- RpcCaller ----

// ---- Streamed uploads ----

struct RpcCaller::StreamedFile
{
    std::string marker;
    std::string fileName; // Windows-1252, for messages
    int fd = -1;
    uint64_t size = 0;

    StreamedFile() = default;
    StreamedFile(const StreamedFile &) = delete;
    StreamedFile &operator=(const StreamedFile &) = delete;
    ~StreamedFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

namespace {

// The Base64 text's length for n bytes, laid out as encodeBase64 lays it out:
// lines of 76 characters (57 bytes) joined by CR LF.
uint64_t base64Length(uint64_t n)
{
    const uint64_t lines = (n + 56) / 57;
    return (n + 2) / 3 * 4 + (lines > 0 ? (lines - 1) * 2 : 0);
}

// A request body of head, the file's Base64 text and tail, made piece by
// piece as curl asks for it. Runs on the transfer's thread.
class Base64FileBody
{
public:
    // Whole lines of Base64 per piece, so that pieces join with CR LF.
    static constexpr size_t kPieceBytes = 57 * 1150;

    // The open file, its size and its name (for messages).
    struct File
    {
        int fd;
        uint64_t size;
        std::string fileName;
    };

    Base64FileBody(std::string head, File file, std::string tail)
        : m_head(std::move(head))
        , m_tail(std::move(tail))
        , m_file(std::move(file))
    {}

    uint64_t size() const { return m_head.size() + base64Length(m_file.size) + m_tail.size(); }

    size_t read(char *buffer, size_t capacity)
    {
        while (m_at == m_pending.size()) {
            if (!refill())
                return 0;
        }
        const size_t n = std::min(capacity, m_pending.size() - m_at);
        std::memcpy(buffer, m_pending.data() + m_at, n);
        m_at += n;
        return n;
    }

private:
    enum class Phase { Head, Bits, Tail, Done };

    bool refill()
    {
        m_at = 0;
        m_pending.clear();
        switch (m_phase) {
        case Phase::Head:
            m_pending.swap(m_head);
            m_phase = m_file.size > 0 ? Phase::Bits : Phase::Tail;
            return true;
        case Phase::Bits: {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(kPieceBytes, m_file.size - m_read));
            m_bytes.resize(want);
            size_t got = 0;
            while (got < want) {
                const ssize_t r = ::read(m_file.fd, m_bytes.data() + got, want - got);
                if (r < 0 && errno == EINTR)
                    continue;
                if (r < 0)
                    throw RpcFileError("Cannot read file \"" + m_file.fileName + "\". " + std::strerror(errno));
                if (r == 0)
                    throw RpcFileError("The file \"" + m_file.fileName + "\" became shorter while it was sent.");
                got += static_cast<size_t>(r);
            }
            if (m_read > 0)
                m_pending = "\r\n";
            m_pending += encodeBase64(m_bytes);
            m_read += want;
            if (m_read == m_file.size)
                m_phase = Phase::Tail;
            return true;
        }
        case Phase::Tail:
            m_pending.swap(m_tail);
            m_phase = Phase::Done;
            return true;
        case Phase::Done:
            break;
        }
        return false;
    }

    std::string m_head;
    std::string m_tail;
    File m_file;
    Phase m_phase = Phase::Head;
    uint64_t m_read = 0;
    std::string m_bytes;
    std::string m_pending;
    size_t m_at = 0;
};

std::string randomMarker()
{
    std::random_device device;
    std::string marker = "PeloraFileBits";
    static constexpr char hex[] = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        const unsigned v = device();
        for (int shift = 0; shift < 32; shift += 4)
            marker += hex[(v >> shift) & 15];
    }
    return marker;
}

// Servers answer a fault with status 500 (and proxies pass it on): such an
// answer is the server's word, not a transport failure.
bool carriesFault(const std::string &body)
{
    if (strings::toLowerAscii(body).find("fault") == std::string::npos)
        return false;
    try {
        RpcResponseParser parser;
        parser.parse(body);
        const RpcResultPtr &r = parser.result();
        if (!r->isError())
            return false;
        const int32_t code = r->getErrorCode();
        return !((code == rpcEmptyResponseCode && r->getErrorMessage() == rpcEmptyResponseMessage)
                 || (code == rpcInvalidPayloadCode && r->getErrorMessage() == rpcInvalidPayloadMessage));
    } catch (const std::exception &) {
        return false;
    }
}

struct OperationName
{
    std::string_view method; // the part after the last "."
    std::string_view text;
};
constexpr OperationName kOperations[] = {
    {"getUsersBlogs", "Reading the list of your blogs"},
    {"getUserInfo", "Logging in"},
    {"getRecentPosts", "Reading recent posts"},
    {"getRecentPostTitles", "Reading recent posts"},
    {"getPost", "Fetching the post"},
    {"newPost", "Publishing the post"},
    {"editPost", "Updating the post"},
    {"deletePost", "Deleting the post"},
    {"getCategories", "Reading the categories"},
    {"getCategoryList", "Reading the categories"},
    {"getPostCategories", "Reading the post's categories"},
    {"setPostCategories", "Setting the post's categories"},
    {"newMediaObject", "Uploading the file"},
};

} // namespace

std::string rpcOperationText(std::string_view method, std::string_view host)
{
    const size_t dot = method.rfind('.');
    const std::string_view name = dot == std::string_view::npos ? method : method.substr(dot + 1);
    std::string text = "Calling " + std::string(method);
    for (const OperationName &o : kOperations) {
        if (o.method == name) {
            text = std::string(o.text);
            break;
        }
    }
    return text + " (" + std::string(host) + ")...";
}

// Answers of this size and more are read on a worker thread.
constexpr size_t kParseAsideBytes = 1 << 20;

std::string RpcCaller::streamFileAsBase64(const std::string &fileName)
{
    auto file = std::make_shared<StreamedFile>();
    file->fileName = fileName;
    const QByteArray path = QFile::encodeName(cp1252::toUnicode(fileName));
    file->fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    struct stat st
    {};
    if (file->fd < 0 || ::fstat(file->fd, &st) != 0)
        throw RpcFileError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw RpcFileError("Cannot open file \"" + fileName + "\". It is not a file.");
    file->size = static_cast<uint64_t>(st.st_size);
    file->marker = randomMarker();
    m_file = std::move(file);
    return m_file->marker;
}

RpcResultPtr RpcCaller::execute(const RpcFunctionPtr &call)
{
    // The progress box names the method of this call only.
    struct MethodName
    {
        std::string &name;
        ~MethodName() { name.clear(); }
    } method{m_method};
    m_method = call->getMethodName();
    RpcResultPtr r = executeText(call->buildRequest());
    call->clear();
    return r;
}

RpcResultPtr RpcCaller::executeText(const std::string &text)
{
    lastRequest = text;
    if (m_file) {
        // The diagnosis text names the file instead of holding its bytes.
        if (const size_t at = text.find(m_file->marker); at != std::string::npos)
            lastRequest = text.substr(0, at) + "[Base64 of \"" + m_file->fileName + "\", "
                          + std::to_string(m_file->size) + " bytes]" + text.substr(at + m_file->marker.size());
    }
    // The answer is read while it arrives, on the transfer's thread: the
    // parser holds what it keeps (for a listing, the items' kept members),
    // not the answer. An answer whose status is not a success is held whole
    // and read as before: a fault, or the status's error.
    std::string head;      // the head of the answer, for lastResponse
    std::string otherBody; // an answer whose status is not a success
    size_t total = 0;
    bool readingFailed = false;
    begin();
    const http::BodySink sink = [&](const http::Response &response, std::string_view bytes) {
        total += bytes.size();
        if (!response.isSuccess()) {
            otherBody.append(bytes);
            return;
        }
        if (head.size() < rpcKeptAnswerBytes)
            head.append(bytes.substr(0, rpcKeptAnswerBytes - head.size()));
        try {
            feed(bytes);
        } catch (...) {
            readingFailed = true;
            throw;
        }
    };
    auto kept = [&total](std::string text) {
        if (total > rpcKeptAnswerBytes) {
            text.resize(std::min(text.size(), rpcKeptAnswerBytes));
            text += "\n[... " + std::to_string(total) + " bytes in all]";
        }
        return text;
    };
    // A reading of megabytes still to be done at the end (an answer held
    // whole, or a fault read whole) runs beside the window, which keeps
    // painting, as the transfer did. Nothing is left to cancel by then.
    auto aside = [this, &total](const std::function<void()> &work) {
        if (total < kParseAsideBytes)
            return work();
        http::runAside(!operation.empty() ? operation : rpcOperationText(m_method.empty() ? "call" : m_method, host),
                       work);
    };

    http::Response response;
    try {
        response = exchange(text, sink);
    } catch (...) {
        abandonFeeding();
        // A value that the listing could not take failed the call after the
        // answer came: its text is kept as for any other answer.
        if (readingFailed)
            lastResponse = kept(std::move(head));
        throw;
    }
    if (!response.isSuccess()) {
        abandonFeeding();
        response.body = std::move(otherBody);
        if (!carriesFault(response.body))
            http::raiseForStatus(response);
        lastResponse = kept(response.body.substr(0, rpcKeptAnswerBytes));
        aside([this, &response] { parse(response.body); });
        return result();
    }
    if (!otherBody.empty()) {
        // The status line read with the headers said otherwise than curl's
        // final word: the body was held whole, and is read whole.
        abandonFeeding();
        lastResponse = kept(otherBody.substr(0, rpcKeptAnswerBytes));
        aside([this, &otherBody] { parse(otherBody); });
        return result();
    }
    lastResponse = kept(std::move(head));
    if (readsAtFinish())
        aside([this] { finish(); });
    else
        finish();
    return result();
}

std::string RpcCaller::url() const
{
    if (useSsl)
        return "https://" + host + ":" + std::to_string(port) + endPoint;
    if (port == 80)
        return "http://" + host + endPoint;
    return "http://" + host + ":" + std::to_string(port) + endPoint;
}

std::string RpcCaller::postRequest(const std::string &text)
{
    http::Response response = exchange(text, {});
    if (!response.isSuccess() && carriesFault(response.body))
        return std::move(response.body);
    http::raiseForStatus(response);
    return std::move(response.body);
}

http::Response RpcCaller::exchange(const std::string &text, http::BodySink sink)
{
    // A streamed file serves one request.
    const std::shared_ptr<StreamedFile> file = std::move(m_file);
    m_file.reset();

    http::Request request;
    request.method = http::Request::Method::Post;
    // A plain HTTP/1.0 POST, as the blog servers of this program have always
    // been spoken to.
    request.version = http::Request::Version::Http10;
    request.url = cp1252::toUtf8(url());
    std::unique_ptr<Base64FileBody> streamed;
    const size_t at = file ? text.find(file->marker) : std::string::npos;
    if (at != std::string::npos) {
        streamed = std::make_unique<Base64FileBody>(text.substr(0, at),
                                                    Base64FileBody::File{file->fd, file->size, file->fileName},
                                                    text.substr(at + file->marker.size()));
        request.bodySource.size = streamed->size();
        request.bodySource.read = [body = streamed.get()](char *buffer, size_t capacity) {
            return body->read(buffer, capacity);
        };
    } else {
        request.body = text; // the writer makes UTF-8
    }
    const uint64_t length = streamed ? request.bodySource.size : request.body.size();
    request.headers = {
        {"Accept", "*/*"},
        {"Content-Type", "text/xml"},
        {"Connection", "Keep-Alive"},
        {"Content-Length", std::to_string(length)},
        {"User-Agent", userAgent},
    };
    if (!proxyHost.empty()) {
        // Typed into the Proxy Server dialog: the characters, as UTF-8.
        request.proxy.host = cp1252::toUtf8(proxyHost);
        request.proxy.port = proxyPort;
        request.proxy.user = cp1252::toUtf8(proxyUser);
        request.proxy.password = cp1252::toUtf8(proxyPassword);
        request.proxy.basicAuth = proxyBasicAuth;
    }
    request.siteUser = cp1252::toUtf8(siteUser);
    request.sitePassword = cp1252::toUtf8(sitePassword);
    if (useSsl) {
        request.caFile = sslRootCertFile;
        request.clientCertFile = sslCertFile;
        request.clientKeyFile = sslKeyFile;
    }
    request.connectTimeoutMs = connectTimeoutMs;
    request.lowSpeedSeconds = lowSpeedSeconds;
    request.deadlineMs = deadlineMs;
    request.maxAnswerBytes = maxAnswerBytes;
    request.operation = !operation.empty() ? operation : rpcOperationText(m_method.empty() ? "call" : m_method, host);
    request.bodySink = std::move(sink);
    return http::perform(request);
}
