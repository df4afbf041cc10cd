#include "exchange/QovXml.h"

#include <gtest/gtest.h>

#include "foundation/QovTextFile.h"
#include "tests/support/test_util.h"
#include "winlayer/com.h"

namespace {

class XmlTest : public ::testing::Test {
protected:
    CQovComInit m_com;
};

std::wstring Pretty(const std::wstring& text) {
    std::wstring out = text;
    EXPECT_TRUE(QovXmlPrettyPrint(out));
    return out;
}

}  // namespace

TEST(XmlPrettyPrint, Layout) {
    struct Case {
        const wchar_t* text;
        const wchar_t* pretty;
    } cases[] = {
        {L"<a><b>x</b><c/></a>", L"<a>\n\t<b>x</b>\n\t<c/>\n</a>"},
        {L"<a>\r\n  <b> x y </b>\r\n</a>", L"<a>\n\t<b>x y</b>\n</a>"},
        {L"<a><b><c/></b></a>", L"<a>\n\t<b>\n\t\t<c/>\n\t</b>\n</a>"},
        // A leading declaration counts as an opening tag that never closes.
        {L"<?xml version=\"1.0\"?>\r\n<r><k>v</k></r>", L"<?xml version=\"1.0\"?>\n\t<r>\n\t\t<k>v</k>\n\t</r>"},
        {L"", L""},
        {L"plain", L"plain"},
        {L"</a></b></c>", L"</a>\n</b>\n</c>"},  // indentation never goes below nothing
    };
    for (const auto& c : cases) EXPECT_EQ(Pretty(c.text), c.pretty) << c.text;

    std::wstring longText = L"<a>" + std::wstring(10241 - 7, L'x') + L"</a>";
    ASSERT_EQ(longText.size(), 10241u);
    EXPECT_EQ(Pretty(longText), longText);
}

TEST_F(XmlTest, NodesChildrenAndPaths) {
    CQovXMLDocument doc;
    ASSERT_TRUE(doc.GetDOM());
    ASSERT_TRUE(doc.LoadXML(L"<Root><section><Keep/><keep/><x>1</x></section></Root>"));
    CQovXMLNode root, section;
    ASSERT_TRUE(doc.FindRootElement(L"root", root));
    EXPECT_TRUE(root.FindChildNode(L"Section", section));
    EXPECT_EQ(section.GetName(), L"section");
    EXPECT_EQ(section.GetType(), L"element");
    EXPECT_EQ(root.GetDescendantCount(), 5);  // section, Keep, keep, x and x's text

    std::wstring text;
    EXPECT_TRUE(doc.GetNodeTextByPath(L" Root / section /x ", text));
    EXPECT_EQ(text, L"1");
    EXPECT_FALSE(doc.GetNodeTextByPath(L"Root/none", text));
    EXPECT_FALSE(doc.GetNodeTextByPath(L" / ", text));

    section.DeleteChildNodes(L"Keep");
    QovStringArray names;
    section.GetChildNodeNames(names);
    EXPECT_EQ(names, (QovStringArray{L"Keep"}));
    section.DeleteChildNodes();
    EXPECT_FALSE(section.HasChildNodes());

    // The same path twice gives two chains.
    EXPECT_TRUE(root.SetNodeTextByPath(L"a/b", L"first"));
    EXPECT_TRUE(root.SetNodeTextByPath(L"a/b", L"second"));
    QovXmlNodeList children;
    root.GetChildNodes(children);
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[1].GetChildText(L"b", L""), L"first");
    EXPECT_EQ(children[2].GetChildText(L"b", L""), L"second");

    // Reading a missing child creates it, empty.
    CQovXMLNode created;
    EXPECT_TRUE(root.GetChildText(L"fresh", text));
    EXPECT_EQ(text, L"");
    EXPECT_TRUE(root.FindChildNode(L"fresh", created));
    EXPECT_TRUE(root.DeleteChild(L"fresh"));
    EXPECT_FALSE(root.FindChildNode(L"fresh", created));
    EXPECT_TRUE(root.DeleteChild(L"fresh"));

    CQovXMLNode first;
    EXPECT_TRUE(root.GetFirstChildElement(first));
    EXPECT_EQ(first.GetName(), L"section");
    CQovXMLNode textParent;
    ASSERT_TRUE(doc.FindNodeByPath(L"Root/a/b", textParent));
    EXPECT_FALSE(textParent.GetFirstChildElement(first));  // its first child is text
    EXPECT_EQ(textParent.GetFirstChildElementText(L"none"), L"none");

    CQovXMLNode invalid;
    EXPECT_FALSE(invalid.IsValid());
    EXPECT_FALSE(invalid.AppendChild(L"x", created));
    EXPECT_EQ(invalid.GetType(), L"");
    CQovXMLNode copy = invalid;
    EXPECT_FALSE(copy.IsValid());
}

TEST_F(XmlTest, KeyValueLookups) {
    CQovXMLDocument doc;
    ASSERT_TRUE(doc.LoadXML(L"<r><item><id>A</id><n> 42 </n><b>True</b><c>007</c></item>"
                            L"<Item><id>b</id><n>1</n></Item><item><id>b</id><n>2</n><b>yes</b></item></r>"));
    CQovXMLNode r;
    ASSERT_TRUE(doc.FindRootElement(L"r", r));
    int n = 0;
    bool flag = false;
    std::wstring text;
    EXPECT_TRUE(r.GetIntByKeyValue(L"item", L"id", L"a", L"n", n));
    EXPECT_EQ(n, 42);
    EXPECT_TRUE(r.GetIntByKeyValue(L"item", L"id", L"B", L"n", n));  // "Item" is another name
    EXPECT_EQ(n, 2);
    EXPECT_FALSE(r.GetIntByKeyValue(L"item", L"id", L"a", L"c", n));  // "007" is not written so
    EXPECT_TRUE(r.GetBoolByKeyValue(L"item", L"id", L"a", L"b", flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(r.GetBoolByKeyValue(L"item", L"id", L"b", L"b", flag));
    EXPECT_FALSE(r.GetTextByKeyValue(L"item", L"id", L"z", L"n", text));
}

TEST_F(XmlTest, Attributes) {
    CQovXMLDocument doc;
    CQovXMLNode root;
    ASSERT_TRUE(doc.GetRootElement(L"r", root));
    EXPECT_TRUE(root.SetAttributeText(L"t", L"x"));
    EXPECT_TRUE(root.SetAttributeText(L"t", L"y"));  // replaced, not added
    EXPECT_EQ(root.GetAttributeText(L"t", L"def"), L"y");
    EXPECT_EQ(root.GetAttributeText(L"missing", L"def"), L"def");

    struct BoolCase {
        const wchar_t* text;
        bool value;
    } bools[] = {{L"1 ", true}, {L" 1", true}, {L"yes", false}, {L"0", false}, {L"true", false}};
    for (const auto& c : bools) {
        root.SetAttributeText(L"b", c.text);
        bool value = !c.value;
        EXPECT_TRUE(root.GetAttributeBool(L"b", value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    EXPECT_TRUE(root.GetAttributeBoolDef(L"nob", true));

    root.SetAttributeText(L"i", L"12abc");
    EXPECT_EQ(root.GetAttributeIntDef(L"i", 5), 12);
    root.SetAttributeText(L"i", L"abc");
    EXPECT_EQ(root.GetAttributeIntDef(L"i", 5), 0);
    EXPECT_EQ(root.GetAttributeIntDef(L"noi", 5), 5);
    root.SetAttributeInt64(L"big", 1234567890123LL);
    EXPECT_EQ(root.GetAttributeInt64Def(L"big", 0), 1234567890123LL);

    const CQovDateTime when(2021, 3, 4, 5, 6, 7);
    EXPECT_TRUE(root.SetAttributeDateTime(L"d", when));
    EXPECT_EQ(root.GetAttributeText(L"d", L""), L"2021-03-04 05:06:07");
    CQovDateTime read;
    EXPECT_TRUE(root.GetAttributeDateTime(L"d", read));
    EXPECT_TRUE(read == when);
    root.SetAttributeText(L"d", L"2021-3-4");
    EXPECT_FALSE(root.GetAttributeDateTime(L"d", read));
}

TEST_F(XmlTest, SaveAndLoadFiles) {
    qtest::ScratchDir dir(L"xml");
    CQovXMLDocument doc;
    ASSERT_TRUE(doc.LoadXML(L"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><b>x</b><c/></a>"));
    const std::wstring file = dir / L"a.xml";
    ASSERT_TRUE(doc.SaveToFile(file));
    const std::string bytes = qtest::ReadBytes(file);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    std::wstring saved;
    ASSERT_TRUE(QovLoadTextFileKeepCRLF(file, saved));
    EXPECT_NE(saved.find(L"\r\n\t<a>\r\n\t\t<b>x</b>\r\n\t\t<c/>\r\n\t</a>"), std::wstring::npos) << saved;

    CQovXMLDocument loaded;
    ASSERT_TRUE(loaded.LoadFromFile(file, true));
    EXPECT_EQ(QovGetXmlRootElementName(loaded), L"a");
    std::wstring text;
    EXPECT_TRUE(loaded.GetNodeTextByPath(L"a/b", text));
    EXPECT_EQ(text, L"x");
    EXPECT_EQ(QovGetXmlFileRootElementName(file), L"a");

    // Under 10 bytes the file is deleted; at 10 bytes it is parsed.
    const std::wstring tiny = dir / L"tiny.xml";
    ASSERT_TRUE(qtest::WriteBytes(tiny, "<a></a>xx"));
    EXPECT_FALSE(loaded.LoadFromFile(tiny, false));
    EXPECT_FALSE(qtest::FileExists(tiny));
    ASSERT_TRUE(qtest::WriteBytes(tiny, "<a>12</a> "));
    CQovXMLDocument ten;
    EXPECT_TRUE(ten.LoadFromFile(tiny, false));
    EXPECT_TRUE(ten.GetNodeTextByPath(L"a", text));
    EXPECT_EQ(text, L"12");

    const std::wstring broken = dir / L"broken.xml";
    ASSERT_TRUE(qtest::WriteBytes(broken, "<a><b></a>"));
    CQovXMLDocument bad;
    EXPECT_FALSE(bad.LoadFromFile(broken, true));
    EXPECT_FALSE(bad.GetParseErrorReason().empty());
    EXPECT_TRUE(qtest::FileExists(broken));
    EXPECT_EQ(QovGetXmlFileRootElementName(broken), L"");
    EXPECT_FALSE(bad.LoadXML(L"<a>"));
    EXPECT_TRUE(bad.GetParseError());
}
