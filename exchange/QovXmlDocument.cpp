// The DOM document: creation, loading, parse errors, saving and the top-level element helpers.
#include "exchange/QovXml.h"

#include "foundation/QovGlobal.h"
#include "foundation/QovPath.h"
#include "foundation/QovTextFile.h"
#include "winlayer/strings.h"

namespace {

// Manages one DOM document from creation and parser settings through loading and error reporting
// to serialising and saving. The helpers for root, section and key treat the document as a node
// and pass the work to CQovXMLNode, one level at a time. GetRootElement, GetSectionNode and
// GetKeyNode create whatever is missing on the way, so even GetKeyText can change the document,
// while the Find methods leave it as it is. If creation fails, the object stays without a DOM, and
// loading and lookups then answer false.
void ShowCreateFailure(const wchar_t* format, HRESULT hr) {
    const std::wstring text = wstr::Format(format, static_cast<unsigned>(hr));
    ::MessageBoxW(::GetForegroundWindow(), text.c_str(), nullptr, MB_OK);
}

}  // namespace

CQovXMLDocument::CQovXMLDocument() { Create(); }

CQovXMLDocument::CQovXMLDocument(IXMLDOMDocument* dom) : m_dom(dom) {}

bool CQovXMLDocument::Create() {
    // A held DOM is not replaced here; Clear must release it first.
    if (m_dom) return false;
    CLSID clsid;
    HRESULT hr = ::CLSIDFromProgID(L"Msxml2.DOMDocument", &clsid);
    if (FAILED(hr)) hr = ::CLSIDFromProgID(L"MSXML.DOMDocument", &clsid);
    if (FAILED(hr)) {
        ShowCreateFailure(L"No MSXML Installed, HRESULT=0x%08X", hr);
        return false;
    }
    // COM must already be initialised on the calling thread, or this fails and the user gets the
    // message box.
    hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER |
                                                CLSCTX_REMOTE_SERVER,
                            __uuidof(IXMLDOMDocument), reinterpret_cast<void**>(m_dom.GetAddressOf()));
    if (FAILED(hr) || !m_dom) {
        // Leaves the pointer empty, which the other methods test for and which lets a later Create
        // try again.
        m_dom.Reset();
        ShowCreateFailure(L"Failed to create XMLDocument, HRESULT=0x%08X", hr);
        return false;
    }
    // Loads finish before load returns; texts from outside never make the parser fetch anything.
    m_dom->put_async(VARIANT_FALSE);
    m_dom->put_resolveExternals(VARIANT_FALSE);
    // Parsing then checks well-formedness only, not conformity to a DTD or schema.
    m_dom->put_validateOnParse(VARIANT_FALSE);
    return true;
}

// With no DOM held it succeeds without creating one. Nodes taken earlier hold their own reference
// to the old document, so they stay alive but changes through them no longer reach this object.
bool CQovXMLDocument::Clear() {
    if (!m_dom) return true;
    m_dom.Reset();
    return Create();
}

bool CQovXMLDocument::LoadXML(const std::wstring& text) {
    if (!m_dom) return false;
    if (!QovXmlDeclarationFits(text)) {
        MorvekLog(L"XML refused: its declaration holds a value longer than the parser takes");
        return false;
    }
    CQovBstr xml(text);
    VARIANT_BOOL ok = VARIANT_FALSE;
    // A parse error returns S_FALSE, which SUCCEEDED accepts, so the boolean has to be checked
    // too.
    return SUCCEEDED(m_dom->loadXML(xml, &ok)) && ok == VARIANT_TRUE;
}

bool CQovXMLDocument::LoadFromFile(const std::wstring& path, bool logParseErrors) {
    if (!m_dom) return false;
    // Deleting before the existence test makes a stub that was just removed and a file that never
    // existed end in the same false.
    if (QovGetFileSize(path) < 10) ::DeleteFileW(path.c_str());
    if (!QovIsFileExists(path)) return false;
    if (!QovXmlFileDeclarationFits(path)) {
        MorvekLog(L"XML file refused: its declaration holds a value longer than the parser takes: " + path);
        return false;
    }
    CQovVariant source(path);
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = m_dom->load(*source.Get(), &ok);
    const bool loaded = SUCCEEDED(hr) && ok == VARIANT_TRUE;
    // Called for its effect of keeping and logging the error. Without logParseErrors, the kept
    // reason and source still describe an earlier check until the caller asks for them.
    if (!loaded && logParseErrors) GetParseError();
    return loaded;
}

bool CQovXMLDocument::GetParseError() {
    if (!m_dom) return true;
    // Cleared before the checks, so a document that parsed without error leaves both texts empty.
    m_errorReason.clear();
    m_errorSource.clear();
    ComPtr<IXMLDOMParseError> error;
    if (FAILED(m_dom->get_parseError(error.GetAddressOf())) || !error) return false;
    long code = 0;
    // The parser supplies an error object even after a good parse; code 0 marks that case.
    if (FAILED(error->get_errorCode(&code)) || code == 0) return false;
    CQovBstr reason, source;
    error->get_reason(reason.Address());
    error->get_srcText(source.Address());
    m_errorReason = reason.Text();
    m_errorSource = source.Text();
    MorvekLog(m_errorReason);
    MorvekLog(m_errorSource);
    return true;
}

bool CQovXMLDocument::GetXML(std::wstring& out, bool pretty) const {
    CQovBstr xml;
    // A document with no content has an empty text and counts as failure, so SaveToFile does not
    // overwrite a file with nothing.
    if (!m_dom || FAILED(m_dom->get_xml(xml.Address())) || xml.Empty()) return false;
    out = xml.Text();
    if (pretty) QovXmlPrettyPrint(out);
    return true;
}

bool CQovXMLDocument::SaveToFile(const std::wstring& path) const {
    std::wstring xml;
    return GetXML(xml, true) && QovSaveUnicodeTextFile(path, xml);
}

// A DOM document is itself a DOM node, so the same pointer serves as both owner and node.
CQovXMLNode CQovXMLDocument::AsNode() const { return CQovXMLNode(m_dom.Get(), m_dom.Get()); }

bool CQovXMLDocument::FindRootElement(const std::wstring& name, CQovXMLNode& out) const {
    return AsNode().FindChildNode(name, out);
}

// A document can have only one top-level element. If there is one with another name, the append is
// refused and this gives false, and so does GetRootElement.
bool CQovXMLDocument::CreateRootElement(const std::wstring& name, CQovXMLNode& out) {
    return AsNode().AppendChild(name, out);
}

bool CQovXMLDocument::GetRootElement(const std::wstring& name, CQovXMLNode& out) {
    return FindRootElement(name, out) || CreateRootElement(name, out);
}

void CQovXMLDocument::GetChildNodes(QovXmlNodeList& out) const { AsNode().GetChildNodes(out); }

void CQovXMLDocument::GetChildNodeNames(QovStringArray& out) const { AsNode().GetChildNodeNames(out); }

bool CQovXMLDocument::FindNodeByPath(const std::wstring& path, CQovXMLNode& out) const {
    const QovStringArray parts = QovSplitXmlPath(path);
    if (parts.empty()) return false;
    CQovXMLNode node;
    // The first part must name the top-level element itself: for "Root/Item/Name", Root is matched
    // here and the loop goes down from Item. CQovXMLNode::FindNodeByPath instead starts with the
    // children of its node.
    if (!FindRootElement(parts[0], node)) return false;
    for (size_t i = 1; i < parts.size(); ++i) {
        CQovXMLNode child;
        if (!node.FindChildNode(parts[i], child)) return false;
        node = child;
    }
    out = node;
    return true;
}

bool CQovXMLDocument::GetNodeTextByPath(const std::wstring& path, std::wstring& out) const {
    CQovXMLNode node;
    return FindNodeByPath(path, node) && node.GetText(out);
}

// If the section cannot be made, a root created just before stays in the document.
bool CQovXMLDocument::GetSectionNode(const std::wstring& root, const std::wstring& section, CQovXMLNode& out) {
    CQovXMLNode rootNode;
    return GetRootElement(root, rootNode) && rootNode.GetChildNode(section, out);
}

bool CQovXMLDocument::FindSectionNode(const std::wstring& root, const std::wstring& section,
                                      CQovXMLNode& out) const {
    CQovXMLNode rootNode;
    return FindRootElement(root, rootNode) && rootNode.FindChildNode(section, out);
}

bool CQovXMLDocument::GetKeyNode(const std::wstring& root, const std::wstring& section, const std::wstring& key,
                                 CQovXMLNode& out) {
    CQovXMLNode sectionNode;
    if (GetSectionNode(root, section, sectionNode) && sectionNode.GetChildNode(key, out)) return true;
    MorvekLog1(L"Failed to get key node by name: %1", key);
    return false;
}

bool CQovXMLDocument::GetKeyText(const std::wstring& root, const std::wstring& section, const std::wstring& key,
                                 std::wstring& out, const std::wstring& def) {
    CQovXMLNode node;
    if (!GetKeyNode(root, section, key, node)) {
        MorvekLog(L"Failed to get value node");
        return false;
    }
    // A missing key was just created and reads as an empty text, so def is used only when the text
    // itself cannot be read.
    out = node.GetText(def);
    return true;
}

bool CQovXMLDocument::SetKeyText(const std::wstring& root, const std::wstring& section, const std::wstring& key,
                                 const std::wstring& text) {
    CQovXMLNode node;
    if (!GetKeyNode(root, section, key, node)) {
        MorvekLog(L"Failed to get value node");
        return false;
    }
    return node.SetText(text);
}

// The top-level nodes also include the XML declaration, comments and processing instructions, so
// the type is tested rather than taking the first node.
std::wstring QovGetXmlRootElementName(const CQovXMLDocument& document) {
    QovXmlNodeList nodes;
    document.GetChildNodes(nodes);
    for (const auto& node : nodes)
        if (wstr::EqualNoCase(node.GetType(), L"element")) return node.GetName();
    return {};
}

// Asking for the name goes through LoadFromFile with its side effects: parse errors are logged,
// and a file under 10 bytes is deleted.
std::wstring QovGetXmlFileRootElementName(const std::wstring& path) {
    CQovXMLDocument document;
    if (!document.LoadFromFile(path, true)) return {};
    return QovGetXmlRootElementName(document);
}
