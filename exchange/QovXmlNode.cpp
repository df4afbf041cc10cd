// One node of an MSXML document: names, texts, children, paths and attributes.
#include "exchange/QovXml.h"

#include <cwchar>

#include "foundation/QovGlobal.h"
#include "foundation/QovStringList.h"
#include "winlayer/strings.h"

namespace {

// Implements the node handle: it reads names and texts, and finds, creates and removes children.
// Child access starts from ChildList and ListItems, which turn the DOM's child list into a plain
// vector; lookups by name then take the first match in document order. Path methods repeat the
// one-level step for each part, and the key-value methods combine a scan of the children with such
// a path walk. A handle holds both node and document or neither, since new elements must be
// created by the document. Methods whose names start with Get may create a missing child, as
// GetChildNode and GetChildText do.
ComPtr<IXMLDOMNodeList> ChildList(IXMLDOMNode* node) {
    ComPtr<IXMLDOMNodeList> list;
    // A failed call leaves the list empty, which ListItems reports as false.
    if (!node || FAILED(node->get_childNodes(list.GetAddressOf()))) list.Reset();
    return list;
}

// The list's items in order; false when the list cannot be read.
bool ListItems(IXMLDOMNodeList* list, std::vector<ComPtr<IXMLDOMNode>>& out) {
    if (!list) return false;
    // The DOM's child list is live and shrinks as nodes are removed. Copying the items first lets
    // callers such as DeleteChildNodes change the children while they loop. On failure halfway,
    // out may already hold some items.
    long count = 0;
    if (FAILED(list->get_length(&count))) return false;
    for (long i = 0; i < count; ++i) {
        ComPtr<IXMLDOMNode> item;
        if (FAILED(list->get_item(i, item.GetAddressOf())) || !item) return false;
        out.push_back(item);
    }
    return true;
}

// Nodes that are not elements have fixed names, such as "#text" or "#comment", so they take part
// in lookups by name as well.
bool NodeName(IXMLDOMNode* node, std::wstring& out) {
    CQovBstr name;
    if (!node || FAILED(node->get_nodeName(name.Address())) || !name.Get()) return false;
    out = name.Text();
    return true;
}

// Any other text gives false and leaves out untouched, so the caller can tell "not a boolean" from
// a false value.
bool ParseKeyBool(const std::wstring& text, bool& out) {
    const std::wstring t = wstr::Lower(wstr::Trim(text));
    if (t == L"0" || t == L"false") {
        out = false;
        return true;
    }
    if (t == L"1" || t == L"true") {
        out = true;
        return true;
    }
    return false;
}

}  // namespace

CQovXMLNode::CQovXMLNode(IXMLDOMDocument* document, IXMLDOMNode* node) {
    // Half a pair is dropped entirely, which keeps the rule that both pointers are set or both are
    // empty.
    if (document && node) {
        m_document = document;
        m_node = node;
    }
}

// The members start out empty, so assignment can do all the work.
CQovXMLNode::CQovXMLNode(const CQovXMLNode& other) { *this = other; }

CQovXMLNode& CQovXMLNode::operator=(const CQovXMLNode& other) {
    if (this == &other) return *this;
    if (other.IsValid()) {
        m_node = other.m_node;
        m_document = other.m_document;
    } else {
        m_node.Reset();
        m_document.Reset();
    }
    return *this;
}

bool CQovXMLNode::GetName(std::wstring& out) const { return NodeName(m_node.Get(), out); }

std::wstring CQovXMLNode::GetName() const {
    std::wstring name;
    GetName(name);
    return name;
}

std::wstring CQovXMLNode::GetType() const {
    CQovBstr type;
    if (!m_node || FAILED(m_node->get_nodeTypeString(type.Address()))) return {};
    return type.Text();
}

// For an element this is the joined text of everything below it, not just of its own text nodes:
// "<a>1<b>2</b></a>" gives "12".
bool CQovXMLNode::GetText(std::wstring& out) const {
    CQovBstr text;
    if (!m_node || FAILED(m_node->get_text(text.Address()))) return false;
    out = text.Text();
    return true;
}

std::wstring CQovXMLNode::GetText(const std::wstring& def) const {
    std::wstring text;
    return GetText(text) ? text : def;
}

// Putting a text on an element replaces all its children with that text, so use it on leaf
// elements only.
bool CQovXMLNode::SetText(const std::wstring& text) {
    CQovBstr value(text);
    return m_node && SUCCEEDED(m_node->put_text(value));
}

bool CQovXMLNode::FindChildNode(const std::wstring& name, CQovXMLNode& out) const {
    if (!IsValid()) return false;
    ComPtr<IXMLDOMNodeList> list = ChildList(m_node.Get());
    return QovXmlFindNodeInList(m_document.Get(), list.Get(), name, out);
}

bool CQovXMLNode::AppendChild(const std::wstring& name, CQovXMLNode& out) {
    if (!IsValid()) return false;
    VARIANT type;
    // The node type is passed as a plain integer variant, which owns no memory and needs no
    // clearing afterwards.
    type.vt = VT_I4;
    type.lVal = NODE_ELEMENT;
    CQovBstr bName(name), bNamespace(L"");
    ComPtr<IXMLDOMNode> created, appended;
    if (FAILED(m_document->createNode(type, bName, bNamespace, created.GetAddressOf())) || !created) return false;
    // The new element goes after the existing children. A node that cannot have children, such as
    // a text node, refuses it, and the created element is then released.
    if (FAILED(m_node->appendChild(created.Get(), appended.GetAddressOf())) || !appended) return false;
    out = CQovXMLNode(m_document.Get(), appended.Get());
    return true;
}

// Because the lookup ignores case, asking for "item" returns an existing "Item" with its spelling
// unchanged; the given spelling is used only for a new element.
bool CQovXMLNode::GetChildNode(const std::wstring& name, CQovXMLNode& out) {
    return FindChildNode(name, out) || AppendChild(name, out);
}

bool CQovXMLNode::AppendChildWithText(const std::wstring& name, const std::wstring& text) {
    CQovXMLNode child;
    return AppendChild(name, child) && child.SetText(text);
}

bool CQovXMLNode::SetChildText(const std::wstring& name, const std::wstring& text) {
    CQovXMLNode child;
    return GetChildNode(name, child) && child.SetText(text);
}

bool CQovXMLNode::GetChildText(const std::wstring& name, std::wstring& out) {
    CQovXMLNode child;
    return GetChildNode(name, child) && child.GetText(out);
}

// A missing child is added and gives an empty text, so def is returned only when the child can be
// neither found nor created, or its text cannot be read.
std::wstring CQovXMLNode::GetChildText(const std::wstring& name, const std::wstring& def) {
    std::wstring text;
    return GetChildText(name, text) ? text : def;
}

bool CQovXMLNode::GetChildNodes(QovXmlNodeList& out) const {
    std::vector<ComPtr<IXMLDOMNode>> items;
    if (!IsValid() || !ListItems(ChildList(m_node.Get()).Get(), items)) return false;
    // The children are added after whatever out already holds; pass an empty list to get just this
    // node's children.
    for (const auto& item : items) out.emplace_back(m_document.Get(), item.Get());
    return true;
}

bool CQovXMLNode::GetChildNodeNames(QovStringArray& out) const {
    QovXmlNodeList children;
    if (!GetChildNodes(children)) return false;
    // A name that cannot be read is added as an empty text, so the names stay in step with the
    // children.
    for (const auto& child : children) out.push_back(child.GetName());
    return true;
}

bool CQovXMLNode::HasChildNodes() const {
    VARIANT_BOOL has = VARIANT_FALSE;
    return m_node && SUCCEEDED(m_node->hasChildNodes(&has)) && has == VARIANT_TRUE;
}

int CQovXMLNode::GetDescendantCount() const {
    // A walk with its own stack: a deep document cannot exhaust the thread's stack.
    int count = 0;
    // The starting node is not counted itself, and an invalid handle gives 0. For
    // "<a><b>x</b></a>" starting at a, the first round counts b, the next one the text node x, and
    // the result is 2.
    std::vector<ComPtr<IXMLDOMNode>> pending = {m_node};
    while (!pending.empty()) {
        ComPtr<IXMLDOMNode> node = pending.back();
        pending.pop_back();
        std::vector<ComPtr<IXMLDOMNode>> children;
        // A node whose children cannot be read adds nothing, and the walk goes on with the rest.
        if (!ListItems(ChildList(node.Get()).Get(), children)) continue;
        count += static_cast<int>(children.size());
        pending.insert(pending.end(), children.begin(), children.end());
    }
    return count;
}

bool CQovXMLNode::GetFirstChildElement(CQovXMLNode& out) const {
    ComPtr<IXMLDOMNode> first;
    if (!IsValid() || FAILED(m_node->get_firstChild(first.GetAddressOf())) || !first) return false;
    CQovXMLNode child(m_document.Get(), first.Get());
    // The search does not go past the first child: a comment or text ahead of the first element
    // gives false.
    if (child.GetType() != L"element") return false;
    out = child;
    return true;
}

std::wstring CQovXMLNode::GetFirstChildElementText(const std::wstring& def) const {
    CQovXMLNode child;
    return GetFirstChildElement(child) ? child.GetText(def) : def;
}

bool CQovXMLNode::RemoveChild(const CQovXMLNode& child) {
    ComPtr<IXMLDOMNode> removed;
    // The child must be directly below this node, or the DOM refuses. The removed node lives on as
    // long as the caller's handle refers to it.
    return m_node && child.GetNode() && SUCCEEDED(m_node->removeChild(child.GetNode(), removed.GetAddressOf()));
}

bool CQovXMLNode::DeleteChild(const std::wstring& name) {
    CQovXMLNode child;
    // Only the first match goes; further children with the same name stay.
    if (FindChildNode(name, child)) RemoveChild(child);
    return true;
}

bool CQovXMLNode::DeleteChildNodes(const std::wstring& keep1, const std::wstring& keep2, const std::wstring& keep3) {
    QovXmlNodeList children;
    GetChildNodes(children);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const std::wstring name = it->GetName();
        // The test for an empty name matters because GetName gives an empty text on failure, which
        // would otherwise match an unused argument and keep the node. Keeping "Head" among Head,
        // Body and a comment removes the other two.
        const bool keep = (!keep1.empty() && name == keep1) || (!keep2.empty() && name == keep2) ||
                          (!keep3.empty() && name == keep3);
        if (!keep) RemoveChild(*it);
    }
    return true;
}

bool CQovXMLNode::FindNodeByPath(const std::wstring& path, CQovXMLNode& out) const {
    const QovStringArray parts = QovSplitXmlPath(path);
    if (parts.empty() || !IsValid()) return false;
    // The walk begins at this node, so the first part names one of its children, not the node
    // itself.
    CQovXMLNode node = *this;
    for (const auto& part : parts) {
        CQovXMLNode child;
        if (!node.FindChildNode(part, child)) return false;
        node = child;
    }
    out = node;
    return true;
}

bool CQovXMLNode::AppendNodeByPath(const std::wstring& path, CQovXMLNode& out) {
    const QovStringArray parts = QovSplitXmlPath(path);
    if (parts.empty() || !IsValid()) return false;
    CQovXMLNode node = *this;
    for (const auto& part : parts) {
        CQovXMLNode child;
        if (!node.AppendChild(part, child)) {
            MorvekLog1(L"Failed to append child node: %1", part);
            // Elements appended for earlier parts are not taken back: if the third part of "a/b/c"
            // fails, a and b remain.
            return false;
        }
        node = child;
    }
    out = node;
    return true;
}

// A second call with the same path adds a second branch, and GetNodeTextByPath keeps returning the
// first one's text, because lookups take the first match.
bool CQovXMLNode::SetNodeTextByPath(const std::wstring& path, const std::wstring& text) {
    CQovXMLNode node;
    if (!AppendNodeByPath(path, node)) {
        MorvekLog(L"Failed to append node by path: " + path);
        return false;
    }
    if (!node.SetText(text)) {
        MorvekLog(L"Failed to set node text");
        return false;
    }
    return true;
}

bool CQovXMLNode::GetNodeTextByPath(const std::wstring& path, std::wstring& out) const {
    CQovXMLNode node;
    return FindNodeByPath(path, node) && node.GetText(out);
}

bool CQovXMLNode::FindChildByKeyValue(const std::wstring& childName, const std::wstring& keyPath,
                                      const std::wstring& value, CQovXMLNode& out) const {
    QovXmlNodeList children;
    if (!GetChildNodes(children)) return false;
    for (const auto& child : children) {
        if (child.GetName() != childName) continue;
        std::wstring text;
        // A child without a node at keyPath is passed over, not treated as a failure. With
        // childName "Item", keyPath "ID" and value "a7", this finds "<Item><ID>A7</ID></Item>",
        // whereas "<item>" already fails the name test above.
        if (child.GetNodeTextByPath(keyPath, text) && wstr::EqualNoCase(text, value)) {
            out = child;
            return true;
        }
    }
    return false;
}

bool CQovXMLNode::FindNodeByKeyValue(const std::wstring& childName, const std::wstring& keyPath,
                                     const std::wstring& value, const std::wstring& valuePath,
                                     CQovXMLNode& out) const {
    CQovXMLNode child;
    // Only the first child with the key is tried: if it has nothing at valuePath, the result is
    // false even when a later child with the same key would have it.
    return FindChildByKeyValue(childName, keyPath, value, child) && child.FindNodeByPath(valuePath, out);
}

bool CQovXMLNode::GetTextByKeyValue(const std::wstring& childName, const std::wstring& keyPath,
                                    const std::wstring& value, const std::wstring& valuePath,
                                    std::wstring& out) const {
    CQovXMLNode node;
    return FindNodeByKeyValue(childName, keyPath, value, valuePath, node) && node.GetText(out);
}

bool CQovXMLNode::GetIntByKeyValue(const std::wstring& childName, const std::wstring& keyPath,
                                   const std::wstring& value, const std::wstring& valuePath, int& out) const {
    std::wstring text;
    if (!GetTextByKeyValue(childName, keyPath, value, valuePath, text)) return false;
    text = wstr::Trim(text);
    // Eleven characters is the length of "-2147483648", the longest int text.
    if (text.empty() || text.size() > 11) return false;
    const int number = static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
    // Converting back and comparing rejects what wcstol tolerates: "007", "+7" and "12a" all come
    // back different. A number out of range, such as "99999999999", is clamped to 2147483647 and
    // fails in the same way.
    if (std::to_wstring(number) != text) return false;
    out = number;
    return true;
}

bool CQovXMLNode::GetBoolByKeyValue(const std::wstring& childName, const std::wstring& keyPath,
                                    const std::wstring& value, const std::wstring& valuePath, bool& out) const {
    std::wstring text;
    return GetTextByKeyValue(childName, keyPath, value, valuePath, text) && ParseKeyBool(text, out);
}

bool QovXmlFindNodeInList(IXMLDOMDocument* document, IXMLDOMNodeList* list, const std::wstring& name,
                          CQovXMLNode& out) {
    std::vector<ComPtr<IXMLDOMNode>> items;
    if (!document || !ListItems(list, items)) return false;
    for (const auto& item : items) {
        std::wstring itemName;
        // An item whose name cannot be read is skipped, and the search goes on. The result is a
        // handle bound to the given document, which must be the one that owns the list.
        if (NodeName(item.Get(), itemName) && wstr::EqualNoCase(itemName, name)) {
            out = CQovXMLNode(document, item.Get());
            return true;
        }
    }
    return false;
}

QovStringArray QovSplitXmlPath(const std::wstring& path) {
    QovStringArray parts;
    QovSplitText(path, L'/', parts);
    // Dropping blank parts makes leading, trailing and doubled slashes harmless: "/Root/ Item
    // //Key" gives Root, Item and Key. A path with nothing but slashes gives no parts, which
    // callers must test before using the first one.
    QovRemoveBlankLines(parts);
    for (auto& part : parts) part = wstr::Trim(part);
    return parts;
}
