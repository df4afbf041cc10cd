// Attributes of a node as text, numbers, date-times and booleans.
#include "exchange/QovXml.h"

#include <cwchar>

#include "foundation/QovGlobal.h"
#include "winlayer/strings.h"

// Reads and writes the attributes of a node, with all typed access built on the two text methods:
// typed getters parse what GetAttributeText returns, and typed setters format the value and pass
// it to SetAttributeText. Reading needs just the node, while writing also needs the owning
// document, because the attribute is created there. The forms with a default fall back to it when
// the read fails, which for numbers and booleans means a missing attribute and not an odd text.
bool CQovXMLNode::GetAttributeText(const std::wstring& name, std::wstring& out) const {
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    if (!m_node || FAILED(m_node->get_attributes(attributes.GetAddressOf())) || !attributes) return false;
    CQovBstr bName(name);
    ComPtr<IXMLDOMNode> item;
    // A missing attribute comes back as a success code with no item, so the pointer has to be
    // tested as well as the result.
    if (FAILED(attributes->getNamedItem(bName, item.GetAddressOf())) || !item) return false;
    CQovVariant value;
    if (FAILED(item->get_nodeValue(value.Address())) || value.Type() != VT_BSTR) return false;
    // A null BSTR is a valid empty string, so it gives an empty text and still counts as a
    // successful read.
    const BSTR text = value.Get()->bstrVal;
    out = text ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
    return true;
}

std::wstring CQovXMLNode::GetAttributeText(const std::wstring& name, const std::wstring& def) const {
    std::wstring text;
    return GetAttributeText(name, text) ? text : def;
}

bool CQovXMLNode::SetAttributeText(const std::wstring& name, const std::wstring& text) {
    if (!IsValid()) return false;
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    if (FAILED(m_node->get_attributes(attributes.GetAddressOf())) || !attributes) return false;
    CQovBstr bName(name);
    ComPtr<IXMLDOMAttribute> attribute;
    if (FAILED(m_document->createAttribute(bName, attribute.GetAddressOf())) || !attribute) return false;
    CQovVariant value(text);
    if (FAILED(attribute->put_value(*value.Get()))) return false;
    ComPtr<IXMLDOMNode> replaced;
    // Setting by name replaces an attribute that already has this name; the old one is handed back
    // in replaced and released with it.
    return SUCCEEDED(attributes->setNamedItem(attribute.Get(), replaced.GetAddressOf()));
}

namespace {

// The base-10 number at the start of the attribute's text (0 when none); false without the attribute.
template <class T>
bool ReadNumber(const CQovXMLNode& node, const std::wstring& name, T& out) {
    std::wstring text;
    if (!node.GetAttributeText(name, text)) return false;
    // "42px" gives 42 and "px" gives 0, both reported as success.
    out = static_cast<T>(std::wcstoll(text.c_str(), nullptr, 10));
    return true;
}

template <class T>
T ReadNumberOr(const CQovXMLNode& node, const std::wstring& name, T def) {
    T value = 0;
    // The default covers a missing attribute only: with def 5, the text "px" still gives 0.
    return ReadNumber(node, name, value) ? value : def;
}

}  // namespace

bool CQovXMLNode::GetAttributeInt(const std::wstring& name, int& out) const { return ReadNumber(*this, name, out); }

int CQovXMLNode::GetAttributeIntDef(const std::wstring& name, int def) const { return ReadNumberOr(*this, name, def); }

bool CQovXMLNode::SetAttributeInt(const std::wstring& name, int value) {
    return SetAttributeText(name, std::to_wstring(value));
}

bool CQovXMLNode::GetAttributeInt64(const std::wstring& name, __int64& out) const {
    return ReadNumber(*this, name, out);
}

__int64 CQovXMLNode::GetAttributeInt64Def(const std::wstring& name, __int64 def) const {
    return ReadNumberOr(*this, name, def);
}

bool CQovXMLNode::SetAttributeInt64(const std::wstring& name, __int64 value) {
    return SetAttributeText(name, std::to_wstring(value));
}

bool CQovXMLNode::GetAttributeDateTime(const std::wstring& name, CQovDateTime& out) const {
    std::wstring text, error;
    if (!GetAttributeText(name, text)) return false;
    if (!QovStringToDateTimeEx(text, out, error)) {
        // A text that does not parse leaves a log line, while a missing attribute fails silently
        // above.
        MorvekLog(error);
        return false;
    }
    return true;
}

bool CQovXMLNode::SetAttributeDateTime(const std::wstring& name, const CQovDateTime& value) {
    return SetAttributeText(name, QovDateTimeToString(value));
}

bool CQovXMLNode::GetAttributeBool(const std::wstring& name, bool& out) const {
    std::wstring text;
    if (!GetAttributeText(name, text)) return false;
    // " 1 " is true, but "true" and "01" are false, unlike the key-value booleans, which also take
    // "true".
    out = wstr::Trim(text) == L"1";
    return true;
}

bool CQovXMLNode::GetAttributeBoolDef(const std::wstring& name, bool def) const {
    bool value = false;
    // An attribute that exists with any other text, such as "yes", gives false even when def is
    // true.
    return GetAttributeBool(name, value) ? value : def;
}

bool CQovXMLNode::SetAttributeBool(const std::wstring& name, bool value) {
    return SetAttributeText(name, value ? L"1" : L"0");
}
