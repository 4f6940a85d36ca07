#include "store_publishing/xmlrpc/XmlRpcTypes.h"

#include "platform/Cp1252.h"
#include "platform/Rtl.h"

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
    throw EXmlRpcError(std::string("Item is not a ") + what + " type");
}

} // namespace

// ---- TRpcCustomItem ----

TRpcCustomItem::~TRpcCustomItem() = default;

std::string TRpcCustomItem::GetStoredString() const
{
    if (m_type != TRpcDataType::String)
        notA("string");
    return m_textIsStored ? m_text : XmlEncode(m_text);
}

void TRpcCustomItem::SetStoredString(std::string text)
{
    Clear();
    m_type = TRpcDataType::String;
    m_text = std::move(text);
    m_textIsStored = true;
}

std::string TRpcCustomItem::GetString() const
{
    if (m_type != TRpcDataType::String)
        notA("string");
    return m_textIsStored ? XmlDecode(m_text) : m_text;
}

void TRpcCustomItem::SetString(std::string_view text)
{
    setCharacters(std::string(text));
}

void TRpcCustomItem::setCharacters(std::string text)
{
    // Held as the characters: the stored form is XmlEncode of them, which
    // the writer makes on the way out and GetStoredString on demand.
    Clear();
    m_type = TRpcDataType::String;
    m_text = std::move(text);
}

int32_t TRpcCustomItem::GetInteger() const
{
    if (m_type != TRpcDataType::Integer)
        notA("integer");
    return m_integer;
}

void TRpcCustomItem::SetInteger(int32_t value)
{
    Clear();
    m_type = TRpcDataType::Integer;
    m_integer = value;
}

double TRpcCustomItem::GetFloat() const
{
    if (m_type != TRpcDataType::Float)
        notA("double");
    return m_float;
}

void TRpcCustomItem::SetFloat(double value)
{
    Clear();
    m_type = TRpcDataType::Float;
    m_float = value;
}

bool TRpcCustomItem::GetBoolean() const
{
    if (m_type != TRpcDataType::Boolean)
        notA("boolean");
    return m_boolean;
}

void TRpcCustomItem::SetBoolean(bool value)
{
    Clear();
    m_type = TRpcDataType::Boolean;
    m_boolean = value;
}

RpcDateTime TRpcCustomItem::GetDateTime() const
{
    if (m_type != TRpcDataType::DateTime)
        notA("date");
    return m_dateTime;
}

void TRpcCustomItem::SetDateTime(const RpcDateTime &value)
{
    Clear();
    m_type = TRpcDataType::DateTime;
    m_dateTime = value;
}

std::string TRpcCustomItem::GetBinary() const
{
    if (m_type != TRpcDataType::Base64)
        notA("base64");
    return decodeBase64(m_text);
}

void TRpcCustomItem::SetBinary(std::string_view bytes)
{
    SetBase64Text(encodeBase64(bytes));
}

IRpcArray TRpcCustomItem::GetArray() const
{
    if (m_type != TRpcDataType::Array)
        notA("array");
    return m_array;
}

void TRpcCustomItem::SetArray(IRpcArray value)
{
    Clear();
    m_type = TRpcDataType::Array;
    m_array = std::move(value);
}

IRpcStruct TRpcCustomItem::GetStruct() const
{
    if (m_type != TRpcDataType::Struct)
        notA("struct");
    return m_struct;
}

void TRpcCustomItem::SetStruct(IRpcStruct value)
{
    Clear();
    m_type = TRpcDataType::Struct;
    m_struct = std::move(value);
}

std::string TRpcCustomItem::GetBase64Text() const
{
    if (m_type != TRpcDataType::Base64)
        notA("base64");
    return m_text;
}

void TRpcCustomItem::SetBase64Text(std::string text)
{
    Clear();
    m_type = TRpcDataType::Base64;
    m_text = std::move(text);
}

void TRpcCustomItem::Clear()
{
    m_type = TRpcDataType::None;
    m_text.clear();
    m_textIsStored = false;
    m_struct.reset();
    m_array.reset();
}

void TRpcCustomItem::LoadFromStream(std::istream &stream)
{
    SetBinary(StreamToText(stream));
}

void TRpcCustomItem::SaveToStream(std::ostream &stream) const
{
    TextToStream(GetBinary(), stream);
}

void TRpcCustomItem::LoadFromFile(const std::string &fileName)
{
    QFile file(cp1252::toUnicode(fileName));
    if (!file.open(QIODevice::ReadOnly))
        throw RpcFileError("Cannot open file \"" + fileName + "\". "
                           + cp1252::fromUnicode(file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw RpcFileError("Cannot read file \"" + fileName + "\". "
                           + cp1252::fromUnicode(file.errorString()));
    std::istringstream stream(bytes.toStdString());
    LoadFromStream(stream);
}

void TRpcCustomItem::SaveToFile(const std::string &fileName) const
{
    QFile file(cp1252::toUnicode(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw RpcFileError("Cannot create file \"" + fileName + "\". "
                           + cp1252::fromUnicode(file.errorString()));
    std::ostringstream stream;
    SaveToStream(stream);
    const std::string bytes = stream.str();
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())
        || !file.flush())
        throw RpcFileError("Cannot write file \"" + fileName + "\". "
                           + cp1252::fromUnicode(file.errorString()));
}

// ---- TRpcResult ----

int32_t TRpcResult::GetErrorCode() const
{
    if (!IsError())
        throw EXmlRpcError("Item is not an error type");
    return m_errorCode;
}

std::string TRpcResult::GetErrorMessage() const
{
    if (!IsError())
        throw EXmlRpcError("Item is not an error type");
    return m_errorMessage;
}

void TRpcResult::SetError(int32_t code, std::string message)
{
    Clear();
    setType(TRpcDataType::Error);
    m_errorCode = code;
    m_errorMessage = std::move(message);
}

void TRpcResult::SetStruct(IRpcStruct value)
{
    if (!value || !value->HasName("faultCode")) {
        TRpcCustomItem::SetStruct(std::move(value));
        return;
    }
    std::string message = value->GetItemByName("faultString").GetString();
    // Some servers send the code as a string; a code that is no number reads
    // as 0 rather than hiding the server's message behind a type error.
    const TRpcCustomItem &codeItem = value->GetItemByName("faultCode");
    int32_t code = 0;
    if (codeItem.IsInteger())
        code = codeItem.GetInteger();
    else if (codeItem.IsString())
        code = rtl::tryStrToInt(rtl::trim(codeItem.GetString())).value_or(0);
    SetError(code, std::move(message));
}

// ---- TRpcCustomArray ----

TRpcCustomArray::~TRpcCustomArray() = default;

TRpcCustomItem &TRpcCustomArray::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        listIndexError(index);
    return *m_items[static_cast<size_t>(index)];
}

void TRpcCustomArray::SetItem(int index, std::unique_ptr<TRpcCustomItem> item)
{
    if (index < 0 || index >= Count())
        listIndexError(index);
    if (!item)
        throw std::invalid_argument("SetItem: no item");
    m_items[static_cast<size_t>(index)] = std::move(item);
}

TRpcCustomItem &TRpcCustomArray::addItem()
{
    m_items.push_back(std::make_unique<TRpcCustomItem>());
    return *m_items.back();
}

void TRpcCustomArray::AddString(std::string_view text) { addItem().SetString(text); }
void TRpcCustomArray::AddInteger(int32_t value) { addItem().SetInteger(value); }
void TRpcCustomArray::AddBoolean(bool value) { addItem().SetBoolean(value); }
void TRpcCustomArray::AddFloat(double value) { addItem().SetFloat(value); }
void TRpcCustomArray::AddStruct(IRpcStruct value) { addItem().TRpcCustomItem::SetStruct(std::move(value)); }
void TRpcCustomArray::AddArray(IRpcArray value) { addItem().SetArray(std::move(value)); }
void TRpcCustomArray::AddBase64Text(std::string text) { addItem().SetBase64Text(std::move(text)); }
void TRpcCustomArray::AddBinary(std::string_view bytes) { addItem().SetBinary(bytes); }
void TRpcCustomArray::AddFile(const std::string &fileName) { addItem().LoadFromFile(fileName); }
void TRpcCustomArray::AddStream(std::istream &stream) { addItem().LoadFromStream(stream); }
void TRpcCustomArray::AddDateTime(const RpcDateTime &value) { addItem().SetDateTime(value); }

void TRpcCustomArray::Clear()
{
    m_items.clear();
}

void TRpcCustomArray::Delete(int index)
{
    if (index < 0 || index >= Count())
        listIndexError(index);
    m_items.erase(m_items.begin() + index);
}

// ---- conversion of wire text, shared by arrays and structs ----

namespace {

// Converts first, so that a text that does not convert adds nothing.
template <typename Add>
void addFromText(TRpcDataType type, std::string_view text, Add add)
{
    switch (type) {
    case TRpcDataType::Float: {
        const double v = textToFloat(text);
        add().SetFloat(v);
        break;
    }
    case TRpcDataType::Integer: {
        const int32_t v = textToInteger(text);
        add().SetInteger(v);
        break;
    }
    case TRpcDataType::String:
        add().SetString(text);
        break;
    case TRpcDataType::Boolean: {
        const bool v = textToBoolean(text);
        add().SetBoolean(v);
        break;
    }
    case TRpcDataType::DateTime: {
        const RpcDateTime v = ISO8601ToDateTime(text);
        add().SetDateTime(v);
        break;
    }
    case TRpcDataType::Base64:
        add().SetBase64Text(std::string(text));
        break;
    case TRpcDataType::Struct:
    case TRpcDataType::Array:
    case TRpcDataType::Error:
    case TRpcDataType::None:
        break;
    }
}

} // namespace

void TRpcArray::AddFromText(TRpcDataType type, std::string_view text)
{
    addFromText(type, text, [this]() -> TRpcCustomItem & { return addItem(); });
}

void TRpcArray::addCharacters(std::string characters)
{
    addItem().setCharacters(std::move(characters));
}

// ---- TRpcStruct ----

TRpcStruct::~TRpcStruct() = default;

TRpcCustomItem &TRpcStruct::AddItem(std::string name)
{
    m_items.push_back(std::make_unique<TRpcCustomItem>());
    m_names.push_back(std::move(name));
    return *m_items.back();
}

TRpcCustomItem &TRpcStruct::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        listIndexError(index);
    return *m_items[static_cast<size_t>(index)];
}

void TRpcStruct::SetItem(int index, std::unique_ptr<TRpcCustomItem> item)
{
    if (index < 0 || index >= Count())
        listIndexError(index);
    if (!item)
        throw std::invalid_argument("SetItem: no item");
    m_items[static_cast<size_t>(index)] = std::move(item);
}

TRpcCustomItem &TRpcStruct::GetItemByName(std::string_view name) const
{
    return GetItem(IndexOfName(name));
}

void TRpcStruct::SetItemByName(std::string_view name, std::unique_ptr<TRpcCustomItem> item)
{
    SetItem(IndexOfName(name), std::move(item));
}

void TRpcStruct::AddInteger(std::string name, int32_t value) { AddItem(std::move(name)).SetInteger(value); }
void TRpcStruct::AddString(std::string name, std::string_view text) { AddItem(std::move(name)).SetString(text); }
void TRpcStruct::AddFloat(std::string name, double value) { AddItem(std::move(name)).SetFloat(value); }
void TRpcStruct::AddBoolean(std::string name, bool value) { AddItem(std::move(name)).SetBoolean(value); }
void TRpcStruct::AddArray(std::string name, IRpcArray value) { AddItem(std::move(name)).SetArray(std::move(value)); }
void TRpcStruct::AddStruct(std::string name, IRpcStruct value)
{
    AddItem(std::move(name)).TRpcCustomItem::SetStruct(std::move(value));
}
void TRpcStruct::AddDateTime(std::string name, const RpcDateTime &value) { AddItem(std::move(name)).SetDateTime(value); }
void TRpcStruct::AddBinary(std::string name, std::string_view bytes) { AddItem(std::move(name)).SetBinary(bytes); }
void TRpcStruct::AddBase64Text(std::string name, std::string text)
{
    AddItem(std::move(name)).SetBase64Text(std::move(text));
}
void TRpcStruct::AddFile(std::string name, const std::string &fileName) { AddItem(std::move(name)).LoadFromFile(fileName); }
void TRpcStruct::AddStream(std::string name, std::istream &stream) { AddItem(std::move(name)).LoadFromStream(stream); }

int TRpcStruct::findName(std::string_view name) const
{
    for (size_t i = 0; i < m_names.size(); ++i)
        if (rtl::sameText(m_names[i], name))
            return static_cast<int>(i);
    return -1;
}

bool TRpcStruct::HasName(std::string_view name) const
{
    return findName(name) >= 0;
}

int TRpcStruct::IndexOfName(std::string_view name) const
{
    const int i = findName(name);
    if (i < 0)
        throw EXmlRpcError("Key [" + std::string(name) + "] not found");
    return i;
}

void TRpcStruct::Delete(int index)
{
    if (index < 0 || index >= Count())
        listIndexError(index);
    m_items.erase(m_items.begin() + index);
    m_names.erase(m_names.begin() + index);
}

void TRpcStruct::DeleteByName(std::string_view name)
{
    Delete(IndexOfName(name));
}

void TRpcStruct::Clear()
{
    m_items.clear();
    m_names.clear();
}

void TRpcStruct::AddFromText(TRpcDataType type, std::string name, std::string_view text)
{
    addFromText(type, text, [&]() -> TRpcCustomItem & { return AddItem(std::move(name)); });
}

void TRpcStruct::addCharacters(std::string name, std::string characters)
{
    AddItem(std::move(name)).setCharacters(std::move(characters));
}

// ---- TRpcFunction ----

void TRpcFunction::Clear()
{
    TRpcCustomArray::Clear();
    m_faultCode = 0;
    m_methodName.clear();
}

void TRpcFunction::SetFault(int32_t code, std::string text)
{
    Clear();
    m_faultCode = code;
    m_faultText = std::move(text);
}
