#pragma once
// The XML-RPC value model: typed items, arrays, structs, call results and
// method calls. Arrays, structs, results and method calls are shared and live
// as long as someone holds them (the I... aliases); the items inside an array
// or a struct belong to it and are handed out as plain references.
//
// Strings are Windows-1252. Their "stored" form is entity-encoded: getString
// gives the characters that setString took, getStoredString and
// setStoredString the stored form. An item holds whichever form it was given
// and makes the other on demand. Every getter raises XmlRpcError when the
// item holds another type.
#include "platform/system/OrdinaryError.h"
#include "store_publishing/xmlrpc/XmlRpcCommon.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class XmlRpcError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The value type codes, one byte per item; the numbers are fixed.
enum class RpcDataType : uint8_t {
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

class RpcStruct;
class RpcArray;
class RpcResult;
class RpcFunction;
using RpcStructPtr = std::shared_ptr<RpcStruct>;
using RpcArrayPtr = std::shared_ptr<RpcArray>;
using RpcResultPtr = std::shared_ptr<RpcResult>;
using RpcFunctionPtr = std::shared_ptr<RpcFunction>;

// One typed value. A new item is a float 0; every setter clears the item and
// then sets its type and value.
class RpcItem
{
public:
    RpcItem() = default;
    virtual ~RpcItem();
    RpcItem(const RpcItem &) = delete;
    RpcItem &operator=(const RpcItem &) = delete;

    std::string getStoredString() const;
    void setStoredString(std::string text);
    std::string getString() const;
    void setString(std::string_view text);
    // setString without a copy.
    void setCharacters(std::string text);
    int32_t getInteger() const;
    void setInteger(int32_t value);
    double getFloat() const;
    void setFloat(double value);
    bool getBoolean() const;
    void setBoolean(bool value);
    RpcDateTime getDateTime() const;
    void setDateTime(const RpcDateTime &value);
    // Bytes, held as their Base64 text.
    std::string getBinary() const;
    void setBinary(std::string_view bytes);
    RpcArrayPtr getArray() const;
    void setArray(RpcArrayPtr value);
    RpcStructPtr getStruct() const;
    // A result overrides this with its fault test; items of containers never test.
    virtual void setStruct(RpcStructPtr value);
    std::string getBase64Text() const;
    void setBase64Text(std::string text);

    RpcDataType getDataType() const { return m_type; }
    void clear();

    bool isArray() const { return m_type == RpcDataType::Array; }
    bool isBoolean() const { return m_type == RpcDataType::Boolean; }
    bool isDateTime() const { return m_type == RpcDataType::DateTime; }
    bool isFloat() const { return m_type == RpcDataType::Float; }
    bool isInteger() const { return m_type == RpcDataType::Integer; }
    bool isString() const { return m_type == RpcDataType::String; }
    bool isStruct() const { return m_type == RpcDataType::Struct; }

    // The whole stream from its start, whatever its position, as binary data.
    virtual void loadFromStream(std::istream &stream);
    // The decoded bytes, written at the stream's current position.
    virtual void saveToStream(std::ostream &stream) const;
    // File names are Windows-1252. Throws RpcFileError when the file cannot
    // be opened, read or written.
    virtual void loadFromFile(const std::string &fileName);
    virtual void saveToFile(const std::string &fileName) const;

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
    void setType(RpcDataType type) { m_type = type; }

private:
    // Only the field of the current type has meaning.
    RpcDataType m_type = RpcDataType::Float;
    bool m_boolean = false;
    int32_t m_integer = 0;
    double m_float = 0;
    RpcDateTime m_dateTime;
    std::string m_text; // the string in the form it was given, or the Base64 text
    bool m_textIsStored = false;
    RpcStructPtr m_struct;
    RpcArrayPtr m_array;
};

class RpcFileError : public OrdinaryError
{
public:
    using OrdinaryError::OrdinaryError;
};

// The result of a call: a value, a server fault or an error of the library.
class RpcResult : public RpcItem
{
public:
    int32_t getErrorCode() const;
    std::string getErrorMessage() const;
    void setError(int32_t code, std::string message);
    bool isError() const { return getDataType() == RpcDataType::Error; }

    // A struct with a "faultCode" member (any case) makes the result a fault
    // with that code and the member "faultString".
    void setStruct(RpcStructPtr value) override;

private:
    int32_t m_errorCode = 0;
    std::string m_errorMessage;
};

// An ordered list of items that it owns; positions count from 0. A position
// outside the list throws std::out_of_range.
class RpcArrayBase
{
public:
    RpcArrayBase() = default;
    virtual ~RpcArrayBase();
    RpcArrayBase(const RpcArrayBase &) = delete;
    RpcArrayBase &operator=(const RpcArrayBase &) = delete;

    RpcItem &getItem(int index) const;
    // The array takes the item in place of the one at that position.
    void setItem(int index, std::unique_ptr<RpcItem> item);

    // Each add appends a new item first and then sets it, so an add whose
    // setter fails (a file that cannot be read) leaves a float 0 behind.
    void addString(std::string_view text);
    void addInteger(int32_t value);
    void addBoolean(bool value);
    void addFloat(double value);
    void addStruct(RpcStructPtr value);
    void addArray(RpcArrayPtr value);
    void addBase64Text(std::string text);
    void addBinary(std::string_view bytes);
    void addFile(const std::string &fileName);
    void addStream(std::istream &stream);
    void addDateTime(const RpcDateTime &value);

    virtual void clear();
    int count() const { return static_cast<int>(m_items.size()); }
    void remove(int index);

protected:
    RpcItem &addItem();
    const std::vector<std::unique_ptr<RpcItem>> &items() const { return m_items; }

private:
    std::vector<std::unique_ptr<RpcItem>> m_items;
};

class RpcArray : public RpcArrayBase
{
public:
    std::string getXml() const;
    // Converts the wire text to the type and adds it; codes 6 to 9 add nothing.
    // Throws RpcConvertError (adding nothing) when the text does not convert.
    void addFromText(RpcDataType type, std::string_view text);
    // The parser's path for strings: the characters, moved in.
    void addCharacters(std::string characters);

    void appendXml(std::string &out) const;
};

// Ordered (name, item) members; several may share a name. Names match
// ignoring the case of ASCII letters, and the first match wins.
class RpcStruct
{
public:
    RpcStruct() = default;
    ~RpcStruct();
    RpcStruct(const RpcStruct &) = delete;
    RpcStruct &operator=(const RpcStruct &) = delete;

    // A new member holding a float 0.
    RpcItem &addItem(std::string name);
    const std::vector<std::string> &getNames() const { return m_names; }
    RpcItem &getItem(int index) const;
    RpcItem &getItemByName(std::string_view name) const;

    void addInteger(std::string name, int32_t value);
    void addString(std::string name, std::string_view text);
    void addFloat(std::string name, double value);
    void addBoolean(std::string name, bool value);
    void addArray(std::string name, RpcArrayPtr value);
    void addStruct(std::string name, RpcStructPtr value);
    void addDateTime(std::string name, const RpcDateTime &value);
    void addBinary(std::string name, std::string_view bytes);
    void addBase64Text(std::string name, std::string text);
    void addFile(std::string name, const std::string &fileName);
    void addStream(std::string name, std::istream &stream);

    bool hasName(std::string_view name) const;
    void remove(int index);
    void deleteByName(std::string_view name);
    void clear();
    int count() const { return static_cast<int>(m_items.size()); }
    // Throws XmlRpcError "Key [name] not found".
    int indexOfName(std::string_view name) const;

    std::string getXml() const;
    void addFromText(RpcDataType type, std::string name, std::string_view text);
    void addCharacters(std::string name, std::string characters);

    void appendXml(std::string &out) const;

private:
    int findName(std::string_view name) const;

    std::vector<std::string> m_names;
    std::vector<std::unique_ptr<RpcItem>> m_items;
};

// A method call: a method name and its parameters in order. It can also
// write the matching response and fault texts.
class RpcFunction : public RpcArrayBase
{
public:
    // The texts are UTF-8, as they go on the wire (see XmlRpcWriter.cpp).
    std::string buildRequest() const;
    std::string buildResponse() const;
    std::string buildFaultResponse() const;
    const std::string &getMethodName() const { return m_methodName; }
    void setMethodName(std::string name) { m_methodName = std::move(name); }
    // Fault code 0, no name, no parameters; the fault text stays.
    void clear() override;
    void setFault(int32_t code, std::string text);

private:
    void appendParams(std::string &out) const;

    std::string m_methodName;
    int32_t m_faultCode = 0;
    std::string m_faultText;
};
