#pragma once
// The XML-RPC value model: typed items, arrays, structs, call results and
// method calls. Arrays, structs, results and method calls are shared and live
// as long as someone holds them (the I... aliases); the items inside an array
// or a struct belong to it and are handed out as plain references.
//
// Strings are Windows-1252. Their "stored" form is entity-encoded: GetString
// gives the characters that SetString took, GetStoredString and
// SetStoredString the stored form. An item holds whichever form it was given
// and makes the other on demand. Every getter raises EXmlRpcError when the
// item holds another type.
#include "platform/OrdinaryError.h"
#include "store_publishing/xmlrpc/XmlRpcCommon.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class EXmlRpcError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The value type codes, one byte per item; the numbers are fixed.
enum class TRpcDataType : uint8_t {
    Float = 0,
    Integer = 1,
    String = 2,
    Boolean = 3,
    DateTime = 4,
    Base64 = 5,
    Struct = 6,
    Array = 7,
    Error = 8,
    None = 9,
};

class TRpcStruct;
class TRpcArray;
class TRpcResult;
class TRpcFunction;
using IRpcStruct = std::shared_ptr<TRpcStruct>;
using IRpcArray = std::shared_ptr<TRpcArray>;
using IRpcResult = std::shared_ptr<TRpcResult>;
using IRpcFunction = std::shared_ptr<TRpcFunction>;

// One typed value. A new item is a float 0; every setter clears the item and
// then sets its type and value.
class TRpcCustomItem
{
public:
    TRpcCustomItem() = default;
    virtual ~TRpcCustomItem();
    TRpcCustomItem(const TRpcCustomItem &) = delete;
    TRpcCustomItem &operator=(const TRpcCustomItem &) = delete;

    std::string GetStoredString() const;
    void SetStoredString(std::string text);
    std::string GetString() const;
    void SetString(std::string_view text);
    // SetString without a copy.
    void setCharacters(std::string text);
    int32_t GetInteger() const;
    void SetInteger(int32_t value);
    double GetFloat() const;
    void SetFloat(double value);
    bool GetBoolean() const;
    void SetBoolean(bool value);
    RpcDateTime GetDateTime() const;
    void SetDateTime(const RpcDateTime &value);
    // Bytes, held as their Base64 text.
    std::string GetBinary() const;
    void SetBinary(std::string_view bytes);
    IRpcArray GetArray() const;
    void SetArray(IRpcArray value);
    IRpcStruct GetStruct() const;
    // A result overrides this with its fault test; items of containers never test.
    virtual void SetStruct(IRpcStruct value);
    std::string GetBase64Text() const;
    void SetBase64Text(std::string text);

    TRpcDataType GetDataType() const { return m_type; }
    void Clear();

    bool IsArray() const { return m_type == TRpcDataType::Array; }
    bool IsBase64() const { return m_type == TRpcDataType::Base64; }
    bool IsBoolean() const { return m_type == TRpcDataType::Boolean; }
    bool IsDateTime() const { return m_type == TRpcDataType::DateTime; }
    bool IsFloat() const { return m_type == TRpcDataType::Float; }
    bool IsInteger() const { return m_type == TRpcDataType::Integer; }
    bool IsString() const { return m_type == TRpcDataType::String; }
    bool IsStruct() const { return m_type == TRpcDataType::Struct; }

    // The whole stream from its start, whatever its position, as binary data.
    virtual void LoadFromStream(std::istream &stream);
    // The decoded bytes, written at the stream's current position.
    virtual void SaveToStream(std::ostream &stream) const;
    // File names are Windows-1252. Throws RpcFileError when the file cannot
    // be opened, read or written.
    virtual void LoadFromFile(const std::string &fileName);
    virtual void SaveToFile(const std::string &fileName) const;

    // The wire text (UTF-8) of this value inside a struct or an array, and
    // as a parameter. The writer's layout lives in XmlRpcWriter.cpp.
    void appendValueLine(std::string &out, bool inArray) const;
    void appendParamLine(std::string &out) const;
    // The string (in the form it was given) or the Base64 text without a
    // copy; empty for other types.
    std::string_view heldText() const { return m_text; }
    // True when heldText() of a string is its stored form.
    bool heldTextIsStored() const { return m_textIsStored; }

protected:
    void setType(TRpcDataType type) { m_type = type; }

private:
    // Only the field of the current type has meaning.
    TRpcDataType m_type = TRpcDataType::Float;
    bool m_boolean = false;
    int32_t m_integer = 0;
    double m_float = 0;
    RpcDateTime m_dateTime;
    std::string m_text;  // the string in the form it was given, or the Base64 text
    bool m_textIsStored = false;
    IRpcStruct m_struct;
    IRpcArray m_array;
};

class RpcFileError : public OrdinaryError
{
public:
    using OrdinaryError::OrdinaryError;
};

// The result of a call: a value, a server fault or an error of the library.
class TRpcResult : public TRpcCustomItem
{
public:
    int32_t GetErrorCode() const;
    std::string GetErrorMessage() const;
    void SetError(int32_t code, std::string message);
    bool IsError() const { return GetDataType() == TRpcDataType::Error; }

    // A struct with a "faultCode" member (any case) makes the result a fault
    // with that code and the member "faultString".
    void SetStruct(IRpcStruct value) override;

private:
    int32_t m_errorCode = 0;
    std::string m_errorMessage;
};

// An ordered list of items that it owns; positions count from 0. A position
// outside the list throws std::out_of_range.
class TRpcCustomArray
{
public:
    TRpcCustomArray() = default;
    virtual ~TRpcCustomArray();
    TRpcCustomArray(const TRpcCustomArray &) = delete;
    TRpcCustomArray &operator=(const TRpcCustomArray &) = delete;

    TRpcCustomItem &GetItem(int index) const;
    // The array takes the item in place of the one at that position.
    void SetItem(int index, std::unique_ptr<TRpcCustomItem> item);

    // Each add appends a new item first and then sets it, so an add whose
    // setter fails (a file that cannot be read) leaves a float 0 behind.
    void AddString(std::string_view text);
    void AddInteger(int32_t value);
    void AddBoolean(bool value);
    void AddFloat(double value);
    void AddStruct(IRpcStruct value);
    void AddArray(IRpcArray value);
    void AddBase64Text(std::string text);
    void AddBinary(std::string_view bytes);
    void AddFile(const std::string &fileName);
    void AddStream(std::istream &stream);
    void AddDateTime(const RpcDateTime &value);

    virtual void Clear();
    int Count() const { return static_cast<int>(m_items.size()); }
    void Delete(int index);

protected:
    TRpcCustomItem &addItem();
    const std::vector<std::unique_ptr<TRpcCustomItem>> &items() const { return m_items; }

private:
    std::vector<std::unique_ptr<TRpcCustomItem>> m_items;
};

class TRpcArray : public TRpcCustomArray
{
public:
    std::string GetXML() const;
    // Converts the wire text to the type and adds it; codes 6 to 9 add nothing.
    // Throws RpcConvertError (adding nothing) when the text does not convert.
    void AddFromText(TRpcDataType type, std::string_view text);
    // The parser's path for strings: the characters, moved in.
    void addCharacters(std::string characters);

    void appendXml(std::string &out) const;
};

// Ordered (name, item) members; several may share a name. Names match
// ignoring the case of ASCII letters, and the first match wins.
class TRpcStruct
{
public:
    TRpcStruct() = default;
    ~TRpcStruct();
    TRpcStruct(const TRpcStruct &) = delete;
    TRpcStruct &operator=(const TRpcStruct &) = delete;

    // A new member holding a float 0.
    TRpcCustomItem &AddItem(std::string name);
    const std::vector<std::string> &GetNames() const { return m_names; }
    TRpcCustomItem &GetItem(int index) const;
    void SetItem(int index, std::unique_ptr<TRpcCustomItem> item);
    TRpcCustomItem &GetItemByName(std::string_view name) const;
    void SetItemByName(std::string_view name, std::unique_ptr<TRpcCustomItem> item);

    void AddInteger(std::string name, int32_t value);
    void AddString(std::string name, std::string_view text);
    void AddFloat(std::string name, double value);
    void AddBoolean(std::string name, bool value);
    void AddArray(std::string name, IRpcArray value);
    void AddStruct(std::string name, IRpcStruct value);
    void AddDateTime(std::string name, const RpcDateTime &value);
    void AddBinary(std::string name, std::string_view bytes);
    void AddBase64Text(std::string name, std::string text);
    void AddFile(std::string name, const std::string &fileName);
    void AddStream(std::string name, std::istream &stream);

    bool HasName(std::string_view name) const;
    void Delete(int index);
    void DeleteByName(std::string_view name);
    void Clear();
    int Count() const { return static_cast<int>(m_items.size()); }
    // Throws EXmlRpcError "Key [name] not found".
    int IndexOfName(std::string_view name) const;

    std::string GetXML() const;
    void AddFromText(TRpcDataType type, std::string name, std::string_view text);
    void addCharacters(std::string name, std::string characters);

    void appendXml(std::string &out) const;

private:
    int findName(std::string_view name) const;

    std::vector<std::string> m_names;
    std::vector<std::unique_ptr<TRpcCustomItem>> m_items;
};

// A method call: a method name and its parameters in order. It can also
// write the matching response and fault texts.
class TRpcFunction : public TRpcCustomArray
{
public:
    // The texts are UTF-8, as they go on the wire (see XmlRpcWriter.cpp).
    std::string BuildRequest() const;
    std::string BuildResponse() const;
    std::string BuildFaultResponse() const;
    const std::string &GetMethodName() const { return m_methodName; }
    void SetMethodName(std::string name) { m_methodName = std::move(name); }
    // Fault code 0, no name, no parameters; the fault text stays.
    void Clear() override;
    void SetFault(int32_t code, std::string text);

private:
    void appendParams(std::string &out) const;

    std::string m_methodName;
    int32_t m_faultCode = 0;
    std::string m_faultText;
};
