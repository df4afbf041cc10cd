/*
 * Checks the XML wrapper from text layout to files. CQovXMLDocument loads text or a file and hands
 * out CQovXMLNode objects, through which the tests look up, change and delete elements and
 * attributes. Several lookups create what is missing or ignore case, and others do not, so the
 * expectations spell out which is which. Before a parse, the declaration is checked for overlong
 * values, and the last test runs that check over texts and files in several encodings.
 */
#include "exchange/QovXml.h"

#include <gtest/gtest.h>

#include "foundation/QovTextFile.h"
#include "tests/support/log_tail.h"
#include "tests/support/test_util.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace {

// COM stays initialised for the whole test body: the fixture is built before it and destroyed
// after it, so documents and nodes local to a test are released first.
class XmlTest : public ::testing::Test {
protected:
    CQovComInit m_com;
};

// Printing rewrites the string in place and returns true even when nothing changes.
std::wstring Pretty(const std::wstring& text) {
    std::wstring out = text;
    EXPECT_TRUE(QovXmlPrettyPrint(out));
    return out;
}

}  // namespace

TEST(XmlPrettyPrint, Layout) {
    // Each level adds one tab. An element that holds only text stays on one line with the text
    // trimmed at its ends, so " x y " becomes "x y". Old blanks and line breaks between tags are
    // dropped.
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

    // 3 + 10234 + 4 characters make 10241. A single element with text stays on one line, so the
    // expected result is the input itself.
    std::wstring longText = L"<a>" + std::wstring(10241 - 7, L'x') + L"</a>";
    ASSERT_EQ(longText.size(), 10241u);
    EXPECT_EQ(Pretty(longText), longText);
}

TEST_F(XmlTest, NodesChildrenAndPaths) {
    CQovXMLDocument doc;
    ASSERT_TRUE(doc.GetDOM());
    ASSERT_TRUE(doc.LoadXML(L"<Root><section><Keep/><keep/><x>1</x></section></Root>"));
    CQovXMLNode root, section;
    // Looking up the root or a child by name ignores case, while GetName below returns the name as
    // it is written in the document.
    ASSERT_TRUE(doc.FindRootElement(L"root", root));
    EXPECT_TRUE(root.FindChildNode(L"Section", section));
    EXPECT_EQ(section.GetName(), L"section");
    EXPECT_EQ(section.GetType(), L"element");
    EXPECT_EQ(root.GetDescendantCount(), 5);  // section, Keep, keep, x and x's text

    std::wstring text;
    // Blanks around the steps are ignored, and the path begins with the root's own name. A path
    // with only empty steps fails.
    EXPECT_TRUE(doc.GetNodeTextByPath(L" Root / section /x ", text));
    EXPECT_EQ(text, L"1");
    EXPECT_FALSE(doc.GetNodeTextByPath(L"Root/none", text));
    EXPECT_FALSE(doc.GetNodeTextByPath(L" / ", text));

    // The argument names what to keep, not what to delete, and here case counts: "Keep" survives
    // while "keep" and "x" go. Without an argument everything goes.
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
    // The emptied section is still child 0, followed by the two "a" elements in the order they
    // were added. FindNodeByPath further down takes the first of them.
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
    // Deleting a child that is already gone still returns true, so the result does not tell
    // whether there was one.
    EXPECT_TRUE(root.DeleteChild(L"fresh"));

    CQovXMLNode first;
    EXPECT_TRUE(root.GetFirstChildElement(first));
    EXPECT_EQ(first.GetName(), L"section");
    CQovXMLNode textParent;
    ASSERT_TRUE(doc.FindNodeByPath(L"Root/a/b", textParent));
    EXPECT_FALSE(textParent.GetFirstChildElement(first));  // its first child is text
    EXPECT_EQ(textParent.GetFirstChildElementText(L"none"), L"none");

    // A node that was never attached to an element answers with false or an empty text, and
    // copying it gives another invalid node.
    CQovXMLNode invalid;
    EXPECT_FALSE(invalid.IsValid());
    EXPECT_FALSE(invalid.AppendChild(L"x", created));
    EXPECT_EQ(invalid.GetType(), L"");
    CQovXMLNode copy = invalid;
    EXPECT_FALSE(copy.IsValid());
}

TEST_F(XmlTest, KeyValueLookups) {
    CQovXMLDocument doc;
    // The second entry is spelled "Item" and shares its id with the third, which shows whether the
    // lookup tells the two names apart.
    ASSERT_TRUE(doc.LoadXML(L"<r><item><id>A</id><n> 42 </n><b>True</b><c>007</c></item>"
                            L"<Item><id>b</id><n>1</n></Item><item><id>b</id><n>2</n><b>yes</b></item></r>"));
    CQovXMLNode r;
    ASSERT_TRUE(doc.FindRootElement(L"r", r));
    int n = 0;
    bool flag = false;
    std::wstring text;
    // The key's value is compared without regard to case, so "a" finds "A", and blanks around the
    // number are ignored.
    EXPECT_TRUE(r.GetIntByKeyValue(L"item", L"id", L"a", L"n", n));
    EXPECT_EQ(n, 42);
    EXPECT_TRUE(r.GetIntByKeyValue(L"item", L"id", L"B", L"n", n));  // "Item" is another name
    EXPECT_EQ(n, 2);
    // A number must read the same when written back: 7 would be "7", not "007".
    EXPECT_FALSE(r.GetIntByKeyValue(L"item", L"id", L"a", L"c", n));  // "007" is not written so
    // "True" is accepted in any case used here, but "yes" below is not a truth value, so that call
    // fails instead of giving false.
    EXPECT_TRUE(r.GetBoolByKeyValue(L"item", L"id", L"a", L"b", flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(r.GetBoolByKeyValue(L"item", L"id", L"b", L"b", flag));
    EXPECT_FALSE(r.GetTextByKeyValue(L"item", L"id", L"z", L"n", text));
}

TEST_F(XmlTest, Attributes) {
    CQovXMLDocument doc;
    CQovXMLNode root;
    // Nothing was loaded, so the root is created here under the given name.
    ASSERT_TRUE(doc.GetRootElement(L"r", root));
    EXPECT_TRUE(root.SetAttributeText(L"t", L"x"));
    EXPECT_TRUE(root.SetAttributeText(L"t", L"y"));  // replaced, not added
    EXPECT_EQ(root.GetAttributeText(L"t", L"def"), L"y");
    EXPECT_EQ(root.GetAttributeText(L"missing", L"def"), L"def");

    // For attributes only "1", with or without blanks around it, means true. Even "true" gives
    // false, unlike GetBoolByKeyValue. The return value says that the attribute exists, not what
    // it holds.
    struct BoolCase {
        const wchar_t* text;
        bool value;
    } bools[] = {{L"1 ", true}, {L" 1", true}, {L"yes", false}, {L"0", false}, {L"true", false}};
    for (const auto& c : bools) {
        root.SetAttributeText(L"b", c.text);
        // Starts as the opposite of the expected value, so a call that does not write its result
        // is noticed.
        bool value = !c.value;
        EXPECT_TRUE(root.GetAttributeBool(L"b", value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    EXPECT_TRUE(root.GetAttributeBoolDef(L"nob", true));

    root.SetAttributeText(L"i", L"12abc");
    // Reading takes the leading digits, so "12abc" gives 12 and "abc" gives 0. The default is used
    // only when the attribute is missing, not when its text is no number.
    EXPECT_EQ(root.GetAttributeIntDef(L"i", 5), 12);
    root.SetAttributeText(L"i", L"abc");
    EXPECT_EQ(root.GetAttributeIntDef(L"i", 5), 0);
    EXPECT_EQ(root.GetAttributeIntDef(L"noi", 5), 5);
    // The value is above 2147483647 and would not survive a 32-bit conversion.
    root.SetAttributeInt64(L"big", 1234567890123LL);
    EXPECT_EQ(root.GetAttributeInt64Def(L"big", 0), 1234567890123LL);

    const CQovDateTime when(2021, 3, 4, 5, 6, 7);
    EXPECT_TRUE(root.SetAttributeDateTime(L"d", when));
    // Months, days and times are padded to two digits, and reading insists on the full form:
    // "2021-3-4" is refused.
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
    // The file starts with the UTF-16 little-endian mark, although the declaration that was loaded
    // says UTF-8.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    std::wstring saved;
    ASSERT_TRUE(QovLoadTextFileKeepCRLF(file, saved));
    // The saved text has the layout of QovXmlPrettyPrint with CR LF breaks. The root is indented
    // by one tab because the declaration counts as a level.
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
    // These are exactly 10 bytes, so the file gets past the size limit and fails in the parser. A
    // file that does not parse is kept, unlike one that is too short.
    ASSERT_TRUE(qtest::WriteBytes(broken, "<a><b></a>"));
    CQovXMLDocument bad;
    EXPECT_FALSE(bad.LoadFromFile(broken, true));
    EXPECT_FALSE(bad.GetParseErrorReason().empty());
    EXPECT_TRUE(qtest::FileExists(broken));
    EXPECT_EQ(QovGetXmlFileRootElementName(broken), L"");
    EXPECT_FALSE(bad.LoadXML(L"<a>"));
    EXPECT_TRUE(bad.GetParseError());
}

namespace {

// The text in the byte form a file of that encoding holds.
std::string Encoded(const std::wstring& text, const char* form) {
    const std::string f = form;
    std::string bytes = f == "utf-8 bom" ? "\xEF\xBB\xBF" : f == "utf-16le bom" ? "\xFF\xFE" : f == "utf-16be bom" ? "\xFE\xFF" : "";
    const size_t width = f.rfind("ucs-4", 0) == 0 ? 4 : f.rfind("utf-16", 0) == 0 ? 2 : 1;
    const bool big = f.find("be") != std::string::npos;
    for (wchar_t c : text)
        for (size_t i = 0; i < width; ++i)
            bytes.push_back(static_cast<char>((c >> (8 * (big ? width - 1 - i : i))) & 0xFF));
    return bytes;
}

// The version is far longer than 17 characters while the rest is ordinary XML, so a refusal can
// only come from the declaration.
const std::wstring kLongVersion =
    L"<?xml version=\"1.00000000000000000000000000000000000000000000000000000000000\"?><Ads><Ad Title=\"[t] x\" "
    L"URL=\"http://a\"/><b Title='' URL='u'/></Ads>";

}  // namespace

// Wine's msxml3 copies a declaration's version and encoding into a 30-byte stack buffer after the
// parse: a longer value crashed the process. Such texts and files are refused before it parses them;
// everything else still reaches it.
TEST_F(XmlTest, DeclarationValuesTooLongForTheParserAreRefused) {
    // The longest value accepted and the shortest one refused; the encoding value in the table
    // also has 18 characters.
    const std::wstring seventeen = L"1.000000000000000", eighteen = seventeen + L"0";
    // The field fits is the answer of the declaration check, and loads is the outcome of the whole
    // load. Where fits is true and loads is false, the text passes the check and the parser
    // rejects it, as with a raw "<" inside an attribute value. The style sheet row has a
    // 32-character value but is not a declaration, so it passes.
    const struct {
        std::wstring text;
        bool fits;
        bool loads;
    } cases[] = {
        {kLongVersion, false, false},
        {L"<?xml version=\"" + eighteen + L"\"?><a/>", false, false},
        {L"<?xml version=\"" + seventeen + L"\"?><a/>", true, true},
        {L" \r\n\t<?xml version='" + eighteen + L"'?><a/>", false, false},  // loadXML skips leading blanks
        {L"\xFEFF<?xml version='" + eighteen + L"'?><a/>", false, false},
        {L"<?xml version=\"1.0\" encoding=\"abcdefghijklmnopqr\"?><a/>", false, false},
        {L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='yes'?><a/>", true, true},
        {L"<?xml  version = '1.0'\r\n encoding = \"UTF-8\" ?><a/>", true, true},
        {L"<?xml version=\"1.000000000000000000000000", false, false},  // left open
        {L"<?xml-stylesheet href=\"a-style-sheet-of-a-long-name.xsl\"?><a/>", true, true},
        {L"<a t=\"<?xml version='" + eighteen + L"'?>\"/>", true, false},  // no declaration
        {L"<a/>", true, true},
        {L"", true, false},
    };
    qtest::ScratchDir dir(L"xmldecl");
    const std::wstring file = dir / L"decl.xml";
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "text " << wstr::ToUtf8(c.text).substr(0, 60));
        EXPECT_EQ(QovXmlDeclarationFits(c.text), c.fits);
        // Must exist before the load, because it has to catch the line which that load writes.
        qtest::LogTail log;
        CQovXMLDocument doc;
        EXPECT_EQ(doc.LoadXML(c.text), c.loads);
        // The message appears exactly when the check refuses. A text that the parser itself
        // rejects must not be logged as a declaration problem.
        EXPECT_EQ(log.Has(L"XML refused: its declaration holds a value longer than the parser takes"), !c.fits);
        // A file under 10 bytes would be deleted instead of parsed. Texts that do not start with
        // "<" are tried only in memory, among them the one with U+FEFF, which the one-byte form
        // cannot hold.
        if (c.text.size() < 10 || c.text[0] != L'<') continue;
        ASSERT_TRUE(qtest::WriteBytes(file, Encoded(c.text, "utf-8")));
        EXPECT_EQ(QovXmlFileDeclarationFits(file), c.fits);
        CQovXMLDocument fromFile;
        EXPECT_EQ(fromFile.LoadFromFile(file, false), c.loads);
    }

    // A file is read as the parser detects its encoding, whichever that is.
    const std::wstring fine = L"<?xml version=\"1.0\"?><Ads/>";
    // The same two texts are written in every form, with and without a mark, so the check has to
    // work out the width and order of the characters from the bytes.
    for (const char* form : {"utf-8", "utf-8 bom", "utf-16le", "utf-16le bom", "utf-16be", "utf-16be bom", "ucs-4le",
                             "ucs-4be"}) {
        SCOPED_TRACE(form);
        ASSERT_TRUE(qtest::WriteBytes(file, Encoded(kLongVersion, form)));
        EXPECT_FALSE(QovXmlFileDeclarationFits(file));
        qtest::LogTail log;
        CQovXMLDocument doc;
        EXPECT_FALSE(doc.LoadFromFile(file, true));
        EXPECT_TRUE(log.Has(L"XML file refused: its declaration holds a value longer than the parser takes: " + file));
        ASSERT_TRUE(qtest::WriteBytes(file, Encoded(fine, form)));
        EXPECT_TRUE(QovXmlFileDeclarationFits(file));
        // The document that has just refused a file is used again, so a refusal must leave it able
        // to load.
        if (std::string(form).rfind("ucs-4", 0) != 0) EXPECT_TRUE(doc.LoadFromFile(file, true));  // no UCS-4 here
    }
    // A declaration that does not end within the part of the file that is looked at.
    ASSERT_TRUE(qtest::WriteBytes(file, "<?xml" + std::string(70000, ' ') + "version=\"1.0\"?><a/>"));
    EXPECT_FALSE(QovXmlFileDeclarationFits(file));
    ASSERT_TRUE(qtest::WriteBytes(file, "<?xml version=\"1.0\"?><a>" + std::string(70000, 'x') + "</a>"));
    EXPECT_TRUE(QovXmlFileDeclarationFits(file));
}
