#pragma once
// A one-line picture of an XML-RPC value, so that tests compare whole trees:
//   {title: string "Hi", ids: [int 1, int 2]}   fault 4 "x"   none
#include "store_publishing/xmlrpc/XmlRpcTypes.h"

#include <string>

inline std::string dumpItem(const TRpcCustomItem &item);

inline std::string dumpStruct(const TRpcStruct &s)
{
    std::string out = "{";
    for (int i = 0; i < s.Count(); ++i) {
        if (i > 0)
            out += ", ";
        out += s.GetNames()[static_cast<size_t>(i)] + ": " + dumpItem(s.GetItem(i));
    }
    return out + "}";
}

inline std::string dumpArray(const TRpcArray &a)
{
    std::string out = "[";
    for (int i = 0; i < a.Count(); ++i) {
        if (i > 0)
            out += ", ";
        out += dumpItem(a.GetItem(i));
    }
    return out + "]";
}

inline std::string dumpItem(const TRpcCustomItem &item)
{
    switch (item.GetDataType()) {
    case TRpcDataType::Float: return "double " + floatToText(item.GetFloat());
    case TRpcDataType::Integer: return "int " + std::to_string(item.GetInteger());
    case TRpcDataType::String: return "string \"" + item.GetString() + "\"";
    case TRpcDataType::Boolean: return item.GetBoolean() ? "bool 1" : "bool 0";
    case TRpcDataType::DateTime: return "date " + DateTimeToISO8601(item.GetDateTime());
    case TRpcDataType::Base64: return "base64 " + item.GetBase64Text();
    case TRpcDataType::Struct: return dumpStruct(*item.GetStruct());
    case TRpcDataType::Array: return dumpArray(*item.GetArray());
    case TRpcDataType::Error: return "error";
    case TRpcDataType::None: return "none";
    }
    return "?";
}

inline std::string dumpResult(const TRpcResult &r)
{
    if (r.IsError())
        return "fault " + std::to_string(r.GetErrorCode()) + " \"" + r.GetErrorMessage() + "\"";
    return dumpItem(r);
}
