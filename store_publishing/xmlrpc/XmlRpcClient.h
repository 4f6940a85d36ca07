#pragma once
// The XML-RPC response parser and the HTTP caller.
//
// A caller lives for one blog API call: configure it, execute() once, read
// lastRequest/lastResponse. execute() returns a result that is a value, a
// server fault, or one of the library's own errors (600: empty answer, 601: not an
// XML-RPC answer); connection failures and non-2xx statuses raise
// http::HttpError, the latter with the status line and address (and for a
// redirect, its target) as its message. A non-2xx
// answer that carries an XML-RPC fault (servers send faults with status 500)
// is read as that fault.
//
// The exchange runs behind the progress box of platform/widgets/CallProgress.h, with
// the limits of platform/network/Http.h. The answer is read while it arrives, on the
// transfer's thread, so a call holds what its result keeps, not the answer.
#include "platform/network/Http.h"
#include "store_publishing/xmlrpc/XmlRpcTypes.h"
#include "store_publishing/xmlrpc/XmlScanner.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The cap on an answer that carries whole posts (getPost, getRecentPosts).
// The editor sets no size limit of its own on a post, and an answer carries
// a post with its markup escaped (a 20 MB post comes as about 35 MB), so
// this leaves room for posts many times larger than the engine opens in
// reasonable time, while an endless or lying answer is still cut: other
// calls keep http::kMaxAnswerBytes.
inline constexpr size_t rpcMaxPostAnswerBytes = size_t{256} << 20;

// A caller keeps an answer this long whole in lastResponse; of a longer one
// it keeps this much of its head and the answer's size.
inline constexpr size_t rpcKeptAnswerBytes = 64 * 1024;

inline constexpr int32_t rpcEmptyResponseCode = 600;
inline constexpr int32_t rpcInvalidPayloadCode = 601;
inline constexpr const char *rpcEmptyResponseMessage = "The xml-rpc server returned a empty response";
inline constexpr const char *rpcInvalidPayloadMessage = "Invalid payload received from xml-rpc server";

class RpcResponseParser
{
public:
    RpcResponseParser();
    virtual ~RpcResponseParser();
    RpcResponseParser(const RpcResponseParser &) = delete;
    RpcResponseParser &operator=(const RpcResponseParser &) = delete;

    // Turns a methodResponse (the bytes as received) into a new result.
    // Only a complete methodResponse is a result: an answer that ends before
    // its closing tag is error 601, whatever it held so far. In a complete
    // answer, a typed value that does not convert raises RpcConvertError,
    // and a member value without a name or a closing tag with no container
    // open raises std::out_of_range; the result keeps what it had so far.
    void parse(std::string_view text);
    const RpcResultPtr &result() const { return m_result; }

    // The same reading of an answer while it arrives, held only as far as
    // it is not read yet: begin(), feed() with each piece of the bytes in
    // order, finish(). The result and what is thrown are those of parse()
    // over the whole answer; finish() throws what parse() throws at the end
    // (a value that does not convert, in an answer that closes), feed() what
    // parse() lets through at once (what onListItem throws that is not a
    // reading error), after which the reading is over.
    void begin();
    void feed(std::string_view bytes);
    void finish();

    // Reads "<string></string>" and "<value></value>" as the marker "[NULL]"
    // first, and the marker as an empty string.
    bool fixEmptyString = false;

    // Reading a long list without holding it: when set, each item of the
    // answer's outermost array is handed here as soon as it is complete and
    // is not kept, so the result's array stays empty. A caller reads the
    // answer while it arrives, so this runs on the transfer's thread: what
    // it fills must not be touched elsewhere before the call returns. What
    // it throws is treated like a value that does not convert.
    std::function<void(const RpcItem &item)> onListItem;
    // When not empty, structs that are items of the outermost array keep only
    // the members of these names (ignoring case); the values of the others
    // are passed over without being read or converted.
    std::vector<std::string> listMembers;

protected:
    // Drops what a reading that will not finish holds.
    void abandonFeeding();
    // True when finish() still has the whole answer to read.
    bool readsAtFinish() const;

private:
    // The tags the parser acts on, matched ignoring case.
    enum class Tag : uint8_t {
        None,
        Other,
        Value,
        String,
        Int,
        I8,
        Nil,
        Double,
        DateTime,
        Base64,
        Boolean,
        Struct,
        Array,
        Member,
        Name,
        Params,
        MethodResponse
    };
    struct Container
    {
        RpcStructPtr structValue; // exactly one of the two is set
        RpcArrayPtr arrayValue;
    };

    struct Feeding;

    static Tag classify(std::string_view name);
    void takePart(xmlscan::XmlScanner &scanner, xmlscan::XmlScanner::Part part);
    void readFed();
    void startTag(Tag tag);
    void endTag(Tag tag);
    void content(xmlscan::XmlScanner &scanner);
    void takeString(std::string characters);
    void takeValue(Tag tag, const std::string &text);
    std::string popName();
    void closeContainer();
    void resetState();
    bool inListStruct() const;
    void handOnListItem();
    bool keepsMember(std::string_view name) const;
    // Passes over a skipped member's value; true when the tag ends it.
    bool skipTag(bool start, Tag tag);

    std::vector<Container> m_containers;
    std::vector<std::string> m_names;
    // The name stack's size at each open <member>: a value takes only the
    // names of its own member.
    std::vector<size_t> m_memberMarks;
    RpcResultPtr m_result;
    Tag m_lastTag = Tag::None;
    // The innermost element opened with no end tag since, while it has had no
    // child element; its blank text, and whether a value was taken from it.
    Tag m_openTag = Tag::None;
    std::string m_openText;
    bool m_openTaken = false;
    bool m_stop = false;
    bool m_complete = false; // the closing methodResponse tag was read
    // A member of a list struct whose value is passed over: the members and
    // structs opened inside it since.
    bool m_skipping = false;
    size_t m_skipMembers = 0;
    size_t m_skipStructs = 0;
    std::unique_ptr<Feeding> m_feeding;
};

class RpcCaller : public RpcResponseParser
{
public:
    RpcResultPtr execute(const RpcFunctionPtr &call);
    RpcResultPtr executeText(const std::string &text);
    // One HTTP exchange: the request text (UTF-8, as the writer makes it)
    // goes out unchanged; returns the body.
    std::string postRequest(const std::string &text);

    // Uploads without holding the file in memory: the next request sends the
    // file's bytes as Base64, read in pieces while it goes out, in the place
    // of the returned marker. Put the marker where the Base64 text belongs
    // (addBase64Text); lastRequest then names the file in its place. Throws
    // RpcFileError when the file cannot be opened.
    std::string streamFileAsBase64(const std::string &fileName);

    std::string host;
    int32_t port = 80;
    std::string proxyHost;
    int32_t proxyPort = 0;
    std::string proxyUser;
    std::string proxyPassword;
    bool useSsl = false;
    std::string sslRootCertFile;
    std::string sslCertFile;
    std::string sslKeyFile;
    std::string endPoint; // the path, beginning with "/"
    bool proxyBasicAuth = false;
    // The site's own HTTP authentication in front of the endpoint
    // (Windows-1252); empty user: none.
    std::string siteUser;
    std::string sitePassword;
    // The answer's bytes as received; of a long answer its head (see
    // rpcKeptAnswerBytes), followed by "\n[... N bytes in all]".
    std::string lastResponse;
    std::string lastRequest; // the request's bytes as sent (UTF-8)
    std::string userAgent = "XML-RPC Impl";

    // Bounds of one exchange, so a dead server never holds the window.
    long connectTimeoutMs = http::kConnectTimeoutMs;
    long lowSpeedSeconds = http::kLowSpeedSeconds;
    long deadlineMs = 0; // 0: http::deadlineFor(the request's size)
    size_t maxAnswerBytes = http::kMaxAnswerBytes;
    // The progress box's text; empty: named after the method that execute()
    // sends, and the host.
    std::string operation;

    std::string url() const;

private:
    http::Response exchange(const std::string &text, http::BodySink sink);

    struct StreamedFile;
    std::shared_ptr<StreamedFile> m_file;
    std::string m_method;
};

// What the progress box says for a call of `method` to `host`.
std::string rpcOperationText(std::string_view method, std::string_view host);
