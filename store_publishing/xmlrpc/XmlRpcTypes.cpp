/*
 * Implements the value tree of XML-RPC. An item holds one value of one type at a time; arrays and
 * structs own their items and hand out references to them; a result adds an error code and
 * message, and a function adds a method name and a fault. Each setter clears the item first, so a
 * change of type drops the old text, struct or array. Strings are held either as their characters
 * or in their entity-encoded stored form and are converted on read, while Base64 is held as text
 * and decoded on each read. Lookups by index throw std::out_of_range outside 0..count()-1, struct
 * names match ignoring case, and reading an item as the wrong type throws XmlRpcError.
 */
#include "store_publishing/xmlrpc/XmlRpcTypes.h"

#include "platform/text/Cp1252.h"
#include "platform/text/StringUtils.h"

#include <QFile>

#include <istream>
#include <ostream>
#include <sstream>

namespace {

[[noreturn]] void listIndexError(int index)
{
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

[[noreturn]] void notA(const char *what)
{
    throw XmlRpcError(std::string("Item is not a ") + what + " type");
}

} // namespace

// ---- RpcItem ----

RpcItem::~RpcItem() = default;

std::string RpcItem::getStoredString() const
{
    if (m_type != RpcDataType::String)
        notA("string");
    // m_textIsStored tells which form m_text holds. Stored text is returned as it is, while
    // characters are encoded on each call, so "a<b" set by setString reads here as "a&lt;b".
    return m_textIsStored ? m_text : xmlEncode(m_text);
}

void RpcItem::setStoredString(std::string text)
{
    clear();
    m_type = RpcDataType::String;
    m_text = std::move(text);
    // The text is taken as already entity-encoded; getString decodes it.
    m_textIsStored = true;
}

std::string RpcItem::getString() const
{
    if (m_type != RpcDataType::String)
        notA("string");
    // The reverse of getStoredString: stored text is decoded on each read, and characters are
    // returned as held.
    return m_textIsStored ? xmlDecode(m_text) : m_text;
}

void RpcItem::setString(std::string_view text)
{
    setCharacters(std::string(text));
}

void RpcItem::setCharacters(std::string text)
{
    // Held as the characters: the stored form is xmlEncode of them, which
    // the writer makes on the way out and getStoredString on demand.
    clear();
    m_type = RpcDataType::String;
    m_text = std::move(text);
}

int32_t RpcItem::getInteger() const
{
    if (m_type != RpcDataType::Integer)
        notA("integer");
    return m_integer;
}

void RpcItem::setInteger(int32_t value)
{
    clear();
    m_type = RpcDataType::Integer;
    m_integer = value;
}

double RpcItem::getFloat() const
{
    if (m_type != RpcDataType::Float)
        notA("double");
    return m_float;
}

void RpcItem::setFloat(double value)
{
    clear();
    m_type = RpcDataType::Float;
    m_float = value;
}

bool RpcItem::getBoolean() const
{
    if (m_type != RpcDataType::Boolean)
        notA("boolean");
    return m_boolean;
}

void RpcItem::setBoolean(bool value)
{
    clear();
    m_type = RpcDataType::Boolean;
    m_boolean = value;
}

RpcDateTime RpcItem::getDateTime() const
{
    if (m_type != RpcDataType::DateTime)
        notA("date");
    return m_dateTime;
}

void RpcItem::setDateTime(const RpcDateTime &value)
{
    clear();
    m_type = RpcDataType::DateTime;
    m_dateTime = value;
}

std::string RpcItem::getBinary() const
{
    if (m_type != RpcDataType::Base64)
        notA("base64");
    // Decoded from the held text on each call; line breaks and padding in it are skipped by
    // decodeBase64.
    return decodeBase64(m_text);
}

void RpcItem::setBinary(std::string_view bytes)
{
    // Encoded once here, so the item holds only the Base64 text: about 4/3 of the bytes, plus a CR
    // LF every 76 characters.
    setBase64Text(encodeBase64(bytes));
}

RpcArrayPtr RpcItem::getArray() const
{
    if (m_type != RpcDataType::Array)
        notA("array");
    return m_array;
}

void RpcItem::setArray(RpcArrayPtr value)
{
    clear();
    m_type = RpcDataType::Array;
    m_array = std::move(value);
}

RpcStructPtr RpcItem::getStruct() const
{
    if (m_type != RpcDataType::Struct)
        notA("struct");
    return m_struct;
}

void RpcItem::setStruct(RpcStructPtr value)
{
    clear();
    m_type = RpcDataType::Struct;
    m_struct = std::move(value);
}

std::string RpcItem::getBase64Text() const
{
    if (m_type != RpcDataType::Base64)
        notA("base64");
    return m_text;
}

void RpcItem::setBase64Text(std::string text)
{
    clear();
    m_type = RpcDataType::Base64;
    m_text = std::move(text);
}

void RpcItem::clear()
{
    // Resets the type, the text and its form, the struct and the array. The number, boolean and
    // date fields keep their old values, which the getters never return because they check the
    // type first.
    m_type = RpcDataType::None;
    m_text.clear();
    m_textIsStored = false;
    m_struct.reset();
    m_array.reset();
}

void RpcItem::loadFromStream(std::istream &stream)
{
    // The whole stream, from its start, becomes Base64 text held by this item.
    setBinary(streamToText(stream));
}

void RpcItem::saveToStream(std::ostream &stream) const
{
    // Decodes the held Base64 and writes it at the stream's current position; an item that is not
    // Base64 throws XmlRpcError before anything is written.
    textToStream(getBinary(), stream);
}

void RpcItem::loadFromFile(const std::string &fileName)
{
    // The name is converted from Windows-1252 for Qt, and back for the message. The whole file is
    // read into memory and then encoded through loadFromStream.
    QFile file(cp1252::toUnicode(fileName));
    if (!file.open(QIODevice::ReadOnly))
        throw RpcFileError("Cannot open file \"" + fileName + "\". " + cp1252::fromUnicode(file.errorString()));
    const QByteArray bytes = file.readAll();
    // A read that fails after a successful open still throws, detected through the file's error
    // state.
    if (file.error() != QFileDevice::NoError)
        throw RpcFileError("Cannot read file \"" + fileName + "\". " + cp1252::fromUnicode(file.errorString()));
    std::istringstream stream(bytes.toStdString());
    loadFromStream(stream);
}

void RpcItem::saveToFile(const std::string &fileName) const
{
    QFile file(cp1252::toUnicode(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw RpcFileError("Cannot create file \"" + fileName + "\". " + cp1252::fromUnicode(file.errorString()));
    std::ostringstream stream;
    // The file is created before anything is decoded, so a name that cannot be created throws
    // RpcFileError first.
    saveToStream(stream);
    const std::string bytes = stream.str();
    // A short write and a failed flush both count as failure.
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())
        || !file.flush())
        throw RpcFileError("Cannot write file \"" + fileName + "\". " + cp1252::fromUnicode(file.errorString()));
}

// ---- RpcResult ----

int32_t RpcResult::getErrorCode() const
{
    if (!isError())
        throw XmlRpcError("Item is not an error type");
    return m_errorCode;
}

std::string RpcResult::getErrorMessage() const
{
    if (!isError())
        throw XmlRpcError("Item is not an error type");
    return m_errorMessage;
}

void RpcResult::setError(int32_t code, std::string message)
{
    // clear() comes first, so the result drops any value it held; the code and message are kept
    // next to the Error type.
    clear();
    setType(RpcDataType::Error);
    m_errorCode = code;
    m_errorMessage = std::move(message);
}

void RpcResult::setStruct(RpcStructPtr value)
{
    // A struct that has a faultCode member, in any case, is taken as the server's fault instead of
    // a value, while a null or ordinary struct is stored as it is. The fault must also carry
    // faultString as a string, or getItemByName or getString throws.
    if (!value || !value->hasName("faultCode")) {
        RpcItem::setStruct(std::move(value));
        return;
    }
    std::string message = value->getItemByName("faultString").getString();
    // Some servers send the code as a string; a code that is no number reads
    // as 0 rather than hiding the server's message behind a type error.
    const RpcItem &codeItem = value->getItemByName("faultCode");
    // A code sent as the string " 403 " gives 403, and "abc" gives 0; a code of any other type,
    // such as a double, also gives 0.
    int32_t code = 0;
    if (codeItem.isInteger())
        code = codeItem.getInteger();
    else if (codeItem.isString())
        code = strings::toInt32(strings::trimmed(codeItem.getString())).value_or(0);
    setError(code, std::move(message));
}

// ---- RpcArrayBase ----

RpcArrayBase::~RpcArrayBase() = default;

RpcItem &RpcArrayBase::getItem(int index) const
{
    if (index < 0 || index >= count())
        listIndexError(index);
    return *m_items[static_cast<size_t>(index)];
}

void RpcArrayBase::setItem(int index, std::unique_ptr<RpcItem> item)
{
    if (index < 0 || index >= count())
        listIndexError(index);
    // A null item is refused, so each slot keeps pointing at an item and getItem can dereference
    // it directly.
    if (!item)
        throw std::invalid_argument("SetItem: no item");
    m_items[static_cast<size_t>(index)] = std::move(item);
}

RpcItem &RpcArrayBase::addItem()
{
    // Items are owned one by one through unique_ptr, so a returned reference stays valid while
    // later items are added and the vector grows; it ends with remove, clear or setItem on its
    // slot.
    m_items.push_back(std::make_unique<RpcItem>());
    return *m_items.back();
}

void RpcArrayBase::addString(std::string_view text)
{
    addItem().setString(text);
}
void RpcArrayBase::addInteger(int32_t value)
{
    addItem().setInteger(value);
}
void RpcArrayBase::addBoolean(bool value)
{
    addItem().setBoolean(value);
}
void RpcArrayBase::addFloat(double value)
{
    addItem().setFloat(value);
}
void RpcArrayBase::addStruct(RpcStructPtr value)
{
    // The new item is a plain RpcItem, so a struct added here stays a struct even when it has a
    // faultCode member.
    addItem().RpcItem::setStruct(std::move(value));
}
void RpcArrayBase::addArray(RpcArrayPtr value)
{
    addItem().setArray(std::move(value));
}
void RpcArrayBase::addBase64Text(std::string text)
{
    addItem().setBase64Text(std::move(text));
}
void RpcArrayBase::addBinary(std::string_view bytes)
{
    addItem().setBinary(bytes);
}
void RpcArrayBase::addFile(const std::string &fileName)
{
    addItem().loadFromFile(fileName);
}
void RpcArrayBase::addStream(std::istream &stream)
{
    addItem().loadFromStream(stream);
}
void RpcArrayBase::addDateTime(const RpcDateTime &value)
{
    addItem().setDateTime(value);
}

void RpcArrayBase::clear()
{
    m_items.clear();
}

void RpcArrayBase::remove(int index)
{
    if (index < 0 || index >= count())
        listIndexError(index);
    // The items after it move down one index.
    m_items.erase(m_items.begin() + index);
}

// ---- conversion of wire text, shared by arrays and structs ----

namespace {

// Converts first, so that a text that does not convert adds nothing.
template<typename Add>
void addFromText(RpcDataType type, std::string_view text, Add add)
{
    switch (type) {
    case RpcDataType::Float: {
        // Example: the Integer text "12x" throws from textToInteger before add() runs.
        const double v = textToFloat(text);
        add().setFloat(v);
        break;
    }
    case RpcDataType::Integer: {
        const int32_t v = textToInteger(text);
        add().setInteger(v);
        break;
    }
    case RpcDataType::String:
        // Wire strings go to setString as given: they are held as characters, with no entity
        // decoding.
        add().setString(text);
        break;
    case RpcDataType::Boolean: {
        const bool v = textToBoolean(text);
        add().setBoolean(v);
        break;
    }
    case RpcDataType::DateTime: {
        const RpcDateTime v = iso8601ToDateTime(text);
        add().setDateTime(v);
        break;
    }
    case RpcDataType::Base64:
        // Base64 text is kept undecoded; getBinary decodes it when asked.
        add().setBase64Text(std::string(text));
        break;
    // These types carry no text and add no item.
    case RpcDataType::Struct:
    case RpcDataType::Array:
    case RpcDataType::Error:
    case RpcDataType::None:
        break;
    }
}

} // namespace

// The leading :: picks the free template above, not this member.
void RpcArray::addFromText(RpcDataType type, std::string_view text)
{
    ::addFromText(type, text, [this]() -> RpcItem & { return addItem(); });
}

void RpcArray::addCharacters(std::string characters)
{
    addItem().setCharacters(std::move(characters));
}

// ---- RpcStruct ----

RpcStruct::~RpcStruct() = default;

RpcItem &RpcStruct::addItem(std::string name)
{
    // Items and names are two parallel vectors with one index for both, so each change must touch
    // both, as remove and clear do. Duplicate names are allowed, and lookups by name find the
    // first.
    m_items.push_back(std::make_unique<RpcItem>());
    m_names.push_back(std::move(name));
    return *m_items.back();
}

RpcItem &RpcStruct::getItem(int index) const
{
    if (index < 0 || index >= count())
        listIndexError(index);
    return *m_items[static_cast<size_t>(index)];
}

RpcItem &RpcStruct::getItemByName(std::string_view name) const
{
    return getItem(indexOfName(name));
}

void RpcStruct::addInteger(std::string name, int32_t value)
{
    addItem(std::move(name)).setInteger(value);
}
void RpcStruct::addString(std::string name, std::string_view text)
{
    addItem(std::move(name)).setString(text);
}
void RpcStruct::addFloat(std::string name, double value)
{
    addItem(std::move(name)).setFloat(value);
}
void RpcStruct::addBoolean(std::string name, bool value)
{
    addItem(std::move(name)).setBoolean(value);
}
void RpcStruct::addArray(std::string name, RpcArrayPtr value)
{
    addItem(std::move(name)).setArray(std::move(value));
}
void RpcStruct::addStruct(std::string name, RpcStructPtr value)
{
    addItem(std::move(name)).RpcItem::setStruct(std::move(value));
}
void RpcStruct::addDateTime(std::string name, const RpcDateTime &value)
{
    addItem(std::move(name)).setDateTime(value);
}
void RpcStruct::addBinary(std::string name, std::string_view bytes)
{
    addItem(std::move(name)).setBinary(bytes);
}
void RpcStruct::addBase64Text(std::string name, std::string text)
{
    addItem(std::move(name)).setBase64Text(std::move(text));
}
void RpcStruct::addFile(std::string name, const std::string &fileName)
{
    addItem(std::move(name)).loadFromFile(fileName);
}
void RpcStruct::addStream(std::string name, std::istream &stream)
{
    addItem(std::move(name)).loadFromStream(stream);
}

int RpcStruct::findName(std::string_view name) const
{
    // Linear search ignoring case, where the first match wins, so "Title" finds an item added as
    // "title".
    for (size_t i = 0; i < m_names.size(); ++i)
        if (strings::equalsIgnoringCase(m_names[i], name))
            return static_cast<int>(i);
    return -1;
}

bool RpcStruct::hasName(std::string_view name) const
{
    return findName(name) >= 0;
}

int RpcStruct::indexOfName(std::string_view name) const
{
    const int i = findName(name);
    // A missing name throws XmlRpcError carrying the name, so getItemByName and deleteByName never
    // act on some other item.
    if (i < 0)
        throw XmlRpcError("Key [" + std::string(name) + "] not found");
    return i;
}

void RpcStruct::remove(int index)
{
    if (index < 0 || index >= count())
        listIndexError(index);
    m_items.erase(m_items.begin() + index);
    m_names.erase(m_names.begin() + index);
}

void RpcStruct::deleteByName(std::string_view name)
{
    // Removes only the first item of that name.
    remove(indexOfName(name));
}

void RpcStruct::clear()
{
    m_items.clear();
    m_names.clear();
}

// The lambda moves name into the new item; each case calls add() at most once, so the name is
// moved only once.
void RpcStruct::addFromText(RpcDataType type, std::string name, std::string_view text)
{
    ::addFromText(type, text, [&]() -> RpcItem & { return addItem(std::move(name)); });
}

void RpcStruct::addCharacters(std::string name, std::string characters)
{
    addItem(std::move(name)).setCharacters(std::move(characters));
}

// ---- RpcFunction ----

void RpcFunction::clear()
{
    RpcArrayBase::clear();
    m_faultCode = 0;
    m_methodName.clear();
}

void RpcFunction::setFault(int32_t code, std::string text)
{
    // clear() first empties the parameters and the method name and zeroes the code, which is then
    // set, so a function given a fault carries no parameters.
    clear();
    m_faultCode = code;
    m_faultText = std::move(text);
}
