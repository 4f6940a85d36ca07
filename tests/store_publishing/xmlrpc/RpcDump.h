/*
 * Builds the picture by recursion: dumpResult handles a fault first, and otherwise dumpItem
 * switches on the item's data type and hands structs and arrays to dumpStruct and dumpArray, which
 * call dumpItem again for each member.
 */
#pragma once
// A one-line picture of an XML-RPC value, so that tests compare whole trees:
//   {title: string "Hi", ids: [int 1, int 2]}   fault 4 "x"   none
#include "store_publishing/xmlrpc/XmlRpcTypes.h"

#include <string>

// Declared ahead because dumpStruct and dumpArray call it before its body, and it calls them in
// turn.
inline std::string dumpItem(const RpcItem &item);

inline std::string dumpStruct(const RpcStruct &s)
{
    std::string out = "{";
    for (int i = 0; i < s.count(); ++i) {
        if (i > 0)
            out += ", ";
        // Names and items share an index, so two members give "{a: int 1, b: bool 0}".
        out += s.getNames()[static_cast<size_t>(i)] + ": " + dumpItem(s.getItem(i));
    }
    return out + "}";
}

inline std::string dumpArray(const RpcArray &a)
{
    std::string out = "[";
    for (int i = 0; i < a.count(); ++i) {
        if (i > 0)
            out += ", ";
        out += dumpItem(a.getItem(i));
    }
    return out + "]";
}

inline std::string dumpItem(const RpcItem &item)
{
    switch (item.getDataType()) {
    case RpcDataType::Float:
        return "double " + floatToText(item.getFloat());
    case RpcDataType::Integer:
        return "int " + std::to_string(item.getInteger());
    case RpcDataType::String:
        return "string \"" + item.getString() + "\"";
    case RpcDataType::Boolean:
        return item.getBoolean() ? "bool 1" : "bool 0";
    case RpcDataType::DateTime:
        return "date " + dateTimeToIso8601(item.getDateTime());
    case RpcDataType::Base64:
        return "base64 " + item.getBase64Text();
    case RpcDataType::Struct:
        return dumpStruct(*item.getStruct());
    case RpcDataType::Array:
        return dumpArray(*item.getArray());
    case RpcDataType::Error:
        return "error";
    case RpcDataType::None:
        return "none";
    }
    // Reached only when the type holds a value outside the listed cases, since each listed case
    // returns.
    return "?";
}

inline std::string dumpResult(const RpcResult &r)
{
    // A fault prints its code and message instead of any item.
    if (r.isError())
        return "fault " + std::to_string(r.getErrorCode()) + " \"" + r.getErrorMessage() + "\"";
    return dumpItem(r);
}
