// The XML text of method calls, responses, structs and arrays.
//
// The layout is byte-exact on purpose: every text is a list of lines, each
// written with CR LF after it, and several entries already end in CR LF, which
// gives the empty lines. A nested struct or array always starts at the left
// margin. Strings go out in their stored (entity-encoded) form; method and
// member names go out unchanged.
#include "store_publishing/xmlrpc/XmlRpcTypes.h"

#include <string>

namespace {

constexpr std::string_view kCRLF = "\r\n";

void line(std::string &out, std::string_view text)
{
    out.append(text);
    out.append(kCRLF);
}

// "<tag>text</tag></value>" after the given opening of the value.
void typedValue(std::string &out, std::string_view open, std::string_view tag, std::string_view text,
                std::string_view closeIndent = {})
{
    out.append(open);
    out += '<';
    out.append(tag);
    out += '>';
    out.append(text);
    out.append(closeIndent);
    out.append("</");
    out.append(tag);
    out.append("></value>");
}

// A simple value as "<value><type>text</type></value>" with `indent` before
// it; nested structs and arrays as their own text. Returns false for the
// types that write nothing (error, none).
bool appendValue(std::string &out, const TRpcCustomItem &item, std::string_view indent,
                 std::string_view base64CloseIndent)
{
    std::string open(indent);
    open += "<value>";
    switch (item.GetDataType()) {
    case TRpcDataType::Integer:
        typedValue(out, open, "int", std::to_string(item.GetInteger()));
        return true;
    case TRpcDataType::Float:
        typedValue(out, open, "double", floatToText(item.GetFloat()));
        return true;
    case TRpcDataType::String:
        typedValue(out, open, "string", item.storedText());
        return true;
    case TRpcDataType::Boolean:
        typedValue(out, open, "boolean", item.GetBoolean() ? "1" : "0");
        return true;
    case TRpcDataType::DateTime:
        typedValue(out, open, "dateTime.iso8601", DateTimeToISO8601(item.GetDateTime()));
        return true;
    case TRpcDataType::Base64:
        typedValue(out, open, "base64", item.storedText(), base64CloseIndent);
        return true;
    case TRpcDataType::Struct:
        item.GetStruct()->appendXml(out);
        return true;
    case TRpcDataType::Array:
        item.GetArray()->appendXml(out);
        return true;
    case TRpcDataType::Error:
    case TRpcDataType::None:
        break;
    }
    return false;
}

} // namespace

void TRpcCustomItem::appendValueLine(std::string &out, bool inArray) const
{
    // Only array elements put blanks before the closing base64 tag.
    if (appendValue(out, *this, "      ", inArray ? "      " : ""))
        out.append(kCRLF);
}

void TRpcCustomItem::appendParamLine(std::string &out) const
{
    if (!appendValue(out, *this, "", ""))
        return;
    // The value's own line break, then the list's; a nested text already
    // ends in one, so it gets three.
    out.append(kCRLF);
    out.append(kCRLF);
}

void TRpcStruct::appendXml(std::string &out) const
{
    line(out, "<value>");
    line(out, "  <struct>");
    for (size_t i = 0; i < m_items.size(); ++i) {
        const TRpcCustomItem &item = *m_items[i];
        line(out, "    <member>");
        if (item.GetDataType() != TRpcDataType::Error && item.GetDataType() != TRpcDataType::None) {
            out.append("      <name>");
            out.append(m_names[i]);
            line(out, "</name>");
            item.appendValueLine(out, false);
        }
        line(out, "    </member>");
    }
    line(out, "  </struct>");
    line(out, "</value>");
}

std::string TRpcStruct::GetXML() const
{
    std::string out;
    appendXml(out);
    return out;
}

void TRpcArray::appendXml(std::string &out) const
{
    line(out, "<value>");
    line(out, "  <array>");
    line(out, "    <data>");
    for (const auto &item : items())
        item->appendValueLine(out, true);
    line(out, "  </data>");
    line(out, "</array>");
    line(out, "</value>");
}

std::string TRpcArray::GetXML() const
{
    std::string out;
    appendXml(out);
    return out;
}

void TRpcFunction::appendParams(std::string &out) const
{
    out.append("   <params>\r\n\r\n");
    for (const auto &item : items()) {
        out.append("   <param>\r\n\r\n");
        item->appendParamLine(out);
        out.append("   </param>\r\n\r\n");
    }
    out.append("   </params>\r\n\r\n");
}

std::string TRpcFunction::BuildRequest() const
{
    std::string out;
    out.reserve(256 + static_cast<size_t>(Count()) * 64);
    out.append("<?xml version=\"1.0\"?>\r\n\r\n");
    out.append("<methodCall>\r\n\r\n");
    out.append("   <methodName>");
    out.append(m_methodName);
    out.append("</methodName>\r\n\r\n");
    appendParams(out);
    out.append("</methodCall>\r\n\r\n");
    return out;
}

std::string TRpcFunction::BuildResponse() const
{
    if (m_faultCode > 0)
        return BuildFaultResponse();
    std::string out;
    out.append("<?xml version=\"1.0\"?>\r\n\r\n");
    out.append("<methodResponse>\r\n\r\n");
    appendParams(out);
    out.append("</methodResponse>\r\n\r\n");
    return out;
}

std::string TRpcFunction::BuildFaultResponse() const
{
    std::string out;
    auto twice = [&out](std::string_view text) {
        out.append(text);
        out.append("\r\n\r\n");
    };
    twice("<?xml version=\"1.0\"?>");
    twice("<methodResponse>");
    twice("   <fault>");
    twice("      <value>");
    twice("        <struct>");
    twice("            <member>");
    twice("               <name>faultCode</name>");
    twice("               <value><int>" + std::to_string(m_faultCode) + "</int></value>");
    twice("               </member>");
    twice("            <member>");
    twice("               <name>faultString</name>");
    twice("               <value><string>" + m_faultText + "</string></value>");
    twice("               </member>");
    twice("            </struct>");
    twice("         </value>");
    twice("      </fault>");
    twice("   </methodResponse>");
    return out;
}
