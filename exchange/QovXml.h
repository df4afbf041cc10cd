// XML documents over the platform's MSXML DOM: CQovXMLDocument owns one DOM document, loads it from
// text or a file and saves it pretty-printed as UTF-16LE; CQovXMLNode is a handle on one node that
// reads and writes names, texts and attributes, finds and creates children and walks "/"-separated
// paths of element names. Nothing raises: every operation answers a boolean, a value or a default.
// Child names are looked up without regard to case; filters and keys compare with case.
#pragma once

#include <windows.h>
#include <msxml2.h>

#include <string>
#include <vector>

#include "foundation/QovDateTime.h"
#include "foundation/QovTypes.h"
#include "winlayer/com.h"

// MinGW's headers declare these interfaces without their identifiers.
__CRT_UUID_DECL(IXMLDOMNode, 0x2933BF80, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60)
__CRT_UUID_DECL(IXMLDOMDocument, 0x2933BF81, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60)

class CQovXMLNode;
using QovXmlNodeList = std::vector<CQovXMLNode>;

class CQovXMLNode {
public:
    CQovXMLNode() = default;
    // Both are kept only when both are given.
    CQovXMLNode(IXMLDOMDocument* document, IXMLDOMNode* node);
    CQovXMLNode(const CQovXMLNode& other);
    CQovXMLNode& operator=(const CQovXMLNode& other);
    virtual ~CQovXMLNode() = default;

    bool IsValid() const { return m_node && m_document; }
    IXMLDOMNode* GetNode() const { return m_node.Get(); }
    IXMLDOMDocument* GetDocument() const { return m_document.Get(); }

    bool GetName(std::wstring& out) const;
    std::wstring GetName() const;
    std::wstring GetType() const;  // "element", "text" ...; empty on failure
    bool GetText(std::wstring& out) const;
    std::wstring GetText(const std::wstring& def) const;
    bool SetText(const std::wstring& text);

    bool FindChildNode(const std::wstring& name, CQovXMLNode& out) const;
    bool AppendChild(const std::wstring& name, CQovXMLNode& out);
    bool GetChildNode(const std::wstring& name, CQovXMLNode& out);  // found or appended
    bool AppendChildWithText(const std::wstring& name, const std::wstring& text);
    bool SetChildText(const std::wstring& name, const std::wstring& text);
    // A missing child is created, empty.
    bool GetChildText(const std::wstring& name, std::wstring& out);
    std::wstring GetChildText(const std::wstring& name, const std::wstring& def);
    bool GetChildNodes(QovXmlNodeList& out) const;
    bool GetChildNodeNames(QovStringArray& out) const;
    bool HasChildNodes() const;
    int GetDescendantCount() const;
    // The first child, only when it is an element.
    bool GetFirstChildElement(CQovXMLNode& out) const;
    std::wstring GetFirstChildElementText(const std::wstring& def) const;
    bool RemoveChild(const CQovXMLNode& child);
    bool DeleteChild(const std::wstring& name);  // true whether or not there was one
    // Removes every child but those named (with case) by a non-empty name; with no name, all.
    bool DeleteChildNodes(const std::wstring& keep1 = std::wstring(), const std::wstring& keep2 = std::wstring(),
                          const std::wstring& keep3 = std::wstring());

    bool FindNodeByPath(const std::wstring& path, CQovXMLNode& out) const;
    // Appends a new element for every part, whatever children exist already.
    bool AppendNodeByPath(const std::wstring& path, CQovXMLNode& out);
    bool SetNodeTextByPath(const std::wstring& path, const std::wstring& text);
    bool GetNodeTextByPath(const std::wstring& path, std::wstring& out) const;

    // The first child named childName (with case) whose node at keyPath has the text value (without
    // case); then the node at valuePath below it, and its text as text, number or boolean.
    bool FindChildByKeyValue(const std::wstring& childName, const std::wstring& keyPath, const std::wstring& value,
                             CQovXMLNode& out) const;
    bool FindNodeByKeyValue(const std::wstring& childName, const std::wstring& keyPath, const std::wstring& value,
                            const std::wstring& valuePath, CQovXMLNode& out) const;
    bool GetTextByKeyValue(const std::wstring& childName, const std::wstring& keyPath, const std::wstring& value,
                           const std::wstring& valuePath, std::wstring& out) const;
    // Only a number whose decimal text is the trimmed text.
    bool GetIntByKeyValue(const std::wstring& childName, const std::wstring& keyPath, const std::wstring& value,
                          const std::wstring& valuePath, int& out) const;
    // "0"/"false" and "1"/"true", trimmed and without case; anything else is false.
    bool GetBoolByKeyValue(const std::wstring& childName, const std::wstring& keyPath, const std::wstring& value,
                           const std::wstring& valuePath, bool& out) const;

    // Attributes. A read succeeds when the attribute exists with a text value.
    bool GetAttributeText(const std::wstring& name, std::wstring& out) const;
    std::wstring GetAttributeText(const std::wstring& name, const std::wstring& def) const;
    bool SetAttributeText(const std::wstring& name, const std::wstring& text);
    // The base-10 number at the start of the text (0 when none).
    bool GetAttributeInt(const std::wstring& name, int& out) const;
    int GetAttributeIntDef(const std::wstring& name, int def) const;
    bool SetAttributeInt(const std::wstring& name, int value);
    bool GetAttributeInt64(const std::wstring& name, __int64& out) const;
    __int64 GetAttributeInt64Def(const std::wstring& name, __int64 def) const;
    bool SetAttributeInt64(const std::wstring& name, __int64 value);
    // The strict 19-character form; a text that does not parse is logged and gives false.
    bool GetAttributeDateTime(const std::wstring& name, CQovDateTime& out) const;
    bool SetAttributeDateTime(const std::wstring& name, const CQovDateTime& value);
    // True when the trimmed text is exactly "1".
    bool GetAttributeBool(const std::wstring& name, bool& out) const;
    bool GetAttributeBoolDef(const std::wstring& name, bool def) const;
    bool SetAttributeBool(const std::wstring& name, bool value);

private:
    ComPtr<IXMLDOMNode> m_node;
    ComPtr<IXMLDOMDocument> m_document;
};

class CQovXMLDocument {
public:
    CQovXMLDocument();  // creates the DOM
    explicit CQovXMLDocument(IXMLDOMDocument* dom);
    virtual ~CQovXMLDocument() = default;
    CQovXMLDocument(const CQovXMLDocument&) = delete;
    CQovXMLDocument& operator=(const CQovXMLDocument&) = delete;

    // From the ProgID "Msxml2.DOMDocument", else "MSXML.DOMDocument"; false when a DOM is held.
    bool Create();
    bool Clear();  // a fresh DOM in place of the held one
    // A text or file whose XML declaration holds a value the platform's parser cannot take
    // (QovXmlDeclarationFits) is refused with a line in the log, unparsed.
    bool LoadXML(const std::wstring& text);
    // A file under 10 bytes is deleted first (and the load fails).
    bool LoadFromFile(const std::wstring& path, bool logParseErrors);
    // True when there is a parse error; its reason and source text are kept and logged.
    bool GetParseError();
    const std::wstring& GetParseErrorReason() const { return m_errorReason; }
    const std::wstring& GetParseErrorSource() const { return m_errorSource; }
    bool GetXML(std::wstring& out, bool pretty) const;
    // Pretty-printed, UTF-16LE with byte-order mark, CR LF; the file is replaced atomically.
    bool SaveToFile(const std::wstring& path) const;

    bool FindRootElement(const std::wstring& name, CQovXMLNode& out) const;
    bool CreateRootElement(const std::wstring& name, CQovXMLNode& out);
    bool GetRootElement(const std::wstring& name, CQovXMLNode& out);
    void GetChildNodes(QovXmlNodeList& out) const;
    void GetChildNodeNames(QovStringArray& out) const;
    bool FindNodeByPath(const std::wstring& path, CQovXMLNode& out) const;
    bool GetNodeTextByPath(const std::wstring& path, std::wstring& out) const;
    bool GetSectionNode(const std::wstring& root, const std::wstring& section, CQovXMLNode& out);
    bool FindSectionNode(const std::wstring& root, const std::wstring& section, CQovXMLNode& out) const;
    bool GetKeyNode(const std::wstring& root, const std::wstring& section, const std::wstring& key,
                    CQovXMLNode& out);
    bool GetKeyText(const std::wstring& root, const std::wstring& section, const std::wstring& key,
                    std::wstring& out, const std::wstring& def);
    bool SetKeyText(const std::wstring& root, const std::wstring& section, const std::wstring& key,
                    const std::wstring& text);

    IXMLDOMDocument* GetDOM() const { return m_dom.Get(); }
    // The document itself as a node: its children are the top-level nodes.
    CQovXMLNode AsNode() const;

private:
    ComPtr<IXMLDOMDocument> m_dom;
    std::wstring m_errorReason;
    std::wstring m_errorSource;
};

bool QovXmlFindNodeInList(IXMLDOMDocument* document, IXMLDOMNodeList* list, const std::wstring& name,
                          CQovXMLNode& out);
// Indents elements by tabs on lines of their own; a text over 10,240 characters stays as it is.
bool QovXmlPrettyPrint(std::wstring& text);
// The name of the first top-level element; empty when none.
std::wstring QovGetXmlRootElementName(const CQovXMLDocument& document);
std::wstring QovGetXmlFileRootElementName(const std::wstring& path);  // empty when it does not load
// False when the text's XML declaration holds a value (version, encoding, standalone) over 17
// characters: Wine's msxml3 copies them into a fixed stack buffer and crashes on a longer one.
bool QovXmlDeclarationFits(const std::wstring& text);
// The same for a file, its first bytes read as the parser detects them (UTF-8, UTF-16, UCS-4); a
// declaration that does not end within its first 64 KiB does not fit either.
bool QovXmlFileDeclarationFits(const std::wstring& path);
// The path's parts between "/", trimmed, blank ones dropped.
QovStringArray QovSplitXmlPath(const std::wstring& path);
