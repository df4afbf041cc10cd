// The library's conversions: pages to text and back, RTF, ZIP archives of a page with its files, and
// the pieces of pages its readers pick out. The text formats as tables of cases; files through the DLL.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>

#include "contracts/QovToolsInterfaces.h"
#include "foundation/QovTextFile.h"
#include "product/QovTools/impl/QovToolsHtml.h"
#include "product/QovTools/impl/QovToolsRtf.h"
#include "product/QovTools/impl/QovToolsZip.h"
#include "tests/product/QovTools/tools_dll.h"
#include "tests/support/test_util.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace {

// Checks the conversions with tables of input and expected output, mostly by calling the functions
// directly. HTML is turned into text and back, tags, links and table cells are picked out of
// pages, and RTF is read as text and as a page body. The ZIP tests write an archive and unpack it,
// then read one built by hand, so that the reader is not tested against its own writer alone. The
// last test takes real files through the DLL's exports, where the pieces work together: a page's
// local references decide what goes into its archive.
TEST(HtmlText, PagesBecomeText) {
    struct Case {
        const wchar_t* html;
        const wchar_t* text;
    };
    // Runs of white space become one blank except inside pre, cells are parted by a tab and rows
    // by a line break. A "<" followed by a blank is text, not a tag. An entity that is not known
    // stays as written, and &nbsp; gives a blank that is not merged with its neighbour, hence the
    // two blanks after AB.
    const Case cases[] = {
        {L"<p>One</p><p>Two &amp; three</p>", L"One\r\nTwo & three"},
        {L"<html><head><title>T</title><style>p{}</style></head><body>Hi<br>there</body></html>", L"Hi\r\nthere"},
        {L"a  \r\n  b", L"a b"},
        {L"<pre>a  b\n c</pre>", L"a  b\r\n c"},
        {L"<table><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></table>", L"1\t2\r\n3"},
        {L"x<script>if (a < b) document.write('<p>no</p>')</script>y", L"xy"},
        {L"<!-- <p>hidden</p> -->shown", L"shown"},
        {L"&lt;tag&gt; &#65;&#x42; &nbsp;&unknown; &", L"<tag> AB  &unknown; &"},
        {L"a < b > c", L"a < b > c"},
        {L"<p>cut <b", L"cut"},  // an unclosed tag ends the text
        {L"<div>one</div>\n\n\n<div>two</div>", L"one\r\ntwo"},
    };
    for (const Case& c : cases) EXPECT_EQ(QovToolsHtmlToText(c.html), c.text) << c.html;
}

TEST(HtmlText, TextsBecomePagesThatReadBackTheSame) {
    const std::wstring text = L"  indented <b>&\n\ttab\nlast  two";
    // The 4 is the tab width: the tab before "tab" becomes four &nbsp;. Reading back therefore
    // gives four blanks instead of the tab, and \r\n where the text had \n; the layout is the
    // same, not the characters.
    const std::wstring page = QovToolsTextToHtml(text, L"T & U", 4);
    EXPECT_NE(page.find(L"<title>T &amp; U</title>"), std::wstring::npos);
    EXPECT_NE(page.find(L"charset=utf-8"), std::wstring::npos);
    const std::wstring body = QovToolsGetHtmlBody(page);
    EXPECT_NE(body.find(L"&nbsp;&nbsp;indented &lt;b&gt;&amp;<br>"), std::wstring::npos) << body;
    EXPECT_NE(body.find(L"&nbsp;&nbsp;&nbsp;&nbsp;tab"), std::wstring::npos);
    EXPECT_EQ(QovToolsHtmlToText(body), L"  indented <b>&\r\n    tab\r\nlast  two");  // blanks kept
    EXPECT_EQ(QovToolsGetHtmlTitle(page), L"T & U");
    // Without a body tag the whole input counts as the body.
    EXPECT_EQ(QovToolsGetHtmlBody(L"no body"), L"no body");
}

TEST(HtmlPieces, AttributesLinksTagsCellsAndFiles) {
    struct AttributeCase {
        const wchar_t* tag;
        const wchar_t* name;
        bool found;
        const wchar_t* value;
    };
    // Names match in either case and entities in values are decoded. An attribute without a value
    // is found and empty, as alt is here, while a missing one is not found and leaves the value
    // empty. The data-src row makes sure that src is matched as a whole name.
    const AttributeCase attributes[] = {
        {L"<a href=\"x.htm\" title='it&apos;s'>", L"HREF", true, L"x.htm"},
        {L"<a href=\"x.htm\" title='it&apos;s'>", L"title", true, L"it's"},
        {L"<img src=a.png alt>", L"src", true, L"a.png"},
        {L"<img src=a.png alt>", L"alt", true, L""},
        {L"<img data-src=\"b\" src=\"a\">", L"src", true, L"a"},
        {L"<br/>", L"src", false, L""},
    };
    for (const AttributeCase& c : attributes) {
        std::wstring value;
        EXPECT_EQ(QovToolsGetTagAttribute(c.tag, c.name, value), c.found) << c.tag << " " << c.name;
        EXPECT_EQ(value, c.value) << c.tag << " " << c.name;
    }
    // An existing attribute is replaced where it stands, takes the caller's spelling of the name
    // and has its quotes escaped. A new one goes to the end, before the slash of a self-closing
    // tag.
    EXPECT_EQ(QovToolsSetTagAttribute(L"<img src=\"a\" alt=x>", L"SRC", L"b\"c"), L"<img SRC=\"b&quot;c\" alt=x>");
    EXPECT_EQ(QovToolsSetTagAttribute(L"<img alt=x>", L"src", L"b"), L"<img alt=x src=\"b\">");
    EXPECT_EQ(QovToolsSetTagAttribute(L"<br/>", L"id", L"1"), L"<br id=\"1\" />");

    const std::wstring page =
        L"<a href=\"sub/x.htm\">X <b>bold</b></a> <a name=top>no href</a> <A HREF='http://h/y'>Y</a>"
        L"<img src=\"img/a.png\"><img src=\"http://h/b.png\"><img src=\"img/a.png\"><link rel=stylesheet href=\"s.css\">"
        L"<script src=\"../up.js\"></script><img src=\"/root.png\"><td background=\"bg.gif\">";
    const auto links = QovToolsGetLinks(page, L"http://base/dir/page.htm");
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].url, L"http://base/dir/sub/x.htm");
    EXPECT_EQ(links[0].text, L"X bold");
    EXPECT_EQ(links[1].url, L"http://h/y");
    EXPECT_EQ(QovToolsGetLinks(page, L"")[0].url, L"sub/x.htm");
    // Image sources are counted as they occur, img/a.png twice. The local references below name it
    // once and leave out the web address and the rooted /root.png. They keep ../up.js, so leaving
    // that file out is up to the archive step.
    EXPECT_EQ(QovToolsGetImageSources(page).size(), 4u);
    EXPECT_EQ(QovToolsGetLocalReferences(page),
              (std::vector<std::wstring>{L"img/a.png", L"s.css", L"../up.js", L"bg.gif"}));
    // The value is compared without regard to case, so both img/a.png tags match. An empty
    // attribute name, as in the next call, selects by tag alone.
    EXPECT_EQ(QovToolsGetTags(page, L"IMG", L"src", L"IMG/A.PNG").size(), 2u);
    EXPECT_EQ(QovToolsGetTags(page, L"a", L"", L"").size(), 3u);

    // The first table alone is read. Its th cells are not closed, so the next cell or the row's
    // end must close them, and the nested table adds its text to the outer cell instead of cells
    // of its own. That leaves h1, h2, a and "inner b", with rows and columns counted from 0.
    const auto cells = QovToolsGetTableCells(
        L"<table><tr><th>h1<th>h2</tr><tr><td>a</td><td><table><tr><td>inner</td></tr></table> b</td></tr></table>"
        L"<table><tr><td>second table</td></tr></table>");
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[1].text, L"h2");
    EXPECT_EQ(cells[3].row, 1);
    EXPECT_EQ(cells[3].column, 1);
    EXPECT_EQ(cells[3].text, L"inner b");
}

TEST(RichText, TextAndPage) {
    struct Case {
        const wchar_t* rtf;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"{\\rtf1\\ansi Hello \\b bold\\b0  world\\par Next}", L"Hello bold world\r\nNext"},
        {L"{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\*\\generator x;}Text}", L"Text"},
        {L"{\\rtf1 caf\\'e9 \\u8364? \\uc0\\u8364 end}", L"caf\x00E9 \x20AC \x20AC" L"end"},
        {L"{\\rtf1\\ansicpg1251 \\'c0}", L"\x0410"},
        {L"{\\rtf1 a\\tab b\\line c \\{x\\} \\\\}", L"a\tb\r\nc {x} \\"},
        {L"{\\rtf1 {\\pict 0123abcd}shown}", L"shown"},
    };
    for (const Case& c : cases) {
        std::wstring text;
        ASSERT_TRUE(QovToolsRtfToText(c.rtf, text)) << c.rtf;
        EXPECT_EQ(text, c.text) << c.rtf;
    }
    std::wstring body, text;
    ASSERT_TRUE(QovToolsRtfToHtmlBody(L"{\\rtf1 plain {\\b bold \\i both}\\par <&>\\par}", body));
    // Tags are closed and opened again where the format changes, so italics inside bold form a run
    // of their own. The closing \par ends the second paragraph and adds no empty third one.
    EXPECT_EQ(body, L"<p>plain <b>bold </b><b><i>both</i></b></p>\r\n<p>&lt;&amp;&gt;</p>\r\n");
    EXPECT_FALSE(QovToolsRtfToText(L"not rich text", text));
}

TEST(Zip, AnArchiveOfOurOwnReadsBackAndForeignNamesAreRefused) {
    qtest::ScratchDir dir(L"zip");
    qtest::WriteBytes(dir / L"page.htm", "<img src=\"img/a.png\">");
    ::CreateDirectoryW((dir / L"img").c_str(), nullptr);
    // The length is given because the data holds a zero byte, at which a plain literal would be
    // cut.
    qtest::WriteBytes(dir / L"img\\a.png", std::string("\x89PNG\0\1\2", 7));
    ASSERT_TRUE(QovToolsWriteZip(dir / L"a.zip", {{L"page.htm", dir / L"page.htm"}, {L"img/a.png", dir / L"img\\a.png"},
                                                  {L"\x00E9t\x00E9.txt", dir / L"page.htm"}}));
    std::vector<std::wstring> files;
    std::wstring error;
    // The test creates neither out nor out\img, so unpacking has to make both.
    ASSERT_TRUE(QovToolsUnzipToFolder(dir / L"a.zip", dir / L"out", files, error)) << error;
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(qtest::ReadBytes(dir / L"out\\img\\a.png"), std::string("\x89PNG\0\1\2", 7));
    EXPECT_TRUE(qtest::FileExists(dir / L"out\\\x00E9t\x00E9.txt"));
    // The writer applies the rule for names as well, not just the reader.
    EXPECT_FALSE(QovToolsWriteZip(dir / L"bad.zip", {{L"../x", dir / L"page.htm"}}));

    struct NameCase {
        const wchar_t* name;
        bool safe;
    };
    // A closing slash marks a folder and is allowed. Refused are climbing parts, rooted paths,
    // empty parts, parts of dots and blanks, and names with a colon, which covers drive letters as
    // well as streams.
    const NameCase names[] = {{L"a/b.txt", true}, {L"dir/", true},        {L"../a", false},    {L"a/../../b", false},
                              {L"/abs", false},   {L"\\abs", false},      {L"C:/x", false},    {L"a:stream", false},
                              {L"a//b", false},   {L"a/. ./b", false},    {L"...", false},     {L"", false}};
    for (const NameCase& c : names) EXPECT_EQ(QovToolsIsSafeZipName(c.name), c.safe) << c.name;
}

// A deflated archive as another program writes it (one entry "hello.txt" with "hello hello hello\n",
// fixed Huffman codes), and the same with its entry renamed to climb out of the folder.
std::string DeflatedArchive(const std::string& name) {
    // The length is given because the data ends in a zero byte.
    const std::string data("\xcb\x48\xcd\xc9\xc9\x57\xc8\x40\x90\x5c\x00", 11);
    const std::string text = "hello hello hello\n";
    // ZIP stores the checksum of the unpacked text, not of the compressed bytes.
    const unsigned long crc = QovToolsCrc32(text.data(), text.size());
    // ZIP numbers have their low byte first: 0x1234 is written as 34 12. The 32-bit helper writes
    // its low half first for the same reason.
    auto le16 = [](std::string& s, unsigned v) { s += static_cast<char>(v & 0xFF); s += static_cast<char>(v >> 8); };
    auto le32 = [&](std::string& s, unsigned long v) { le16(s, v & 0xFFFF); le16(s, (v >> 16) & 0xFFFF); };
    std::string zip, central;
    // The local header takes 30 bytes before the name, and the damage test below counts on that.
    // Method 8 is deflate.
    le32(zip, 0x04034b50); le16(zip, 20); le16(zip, 0); le16(zip, 8); le16(zip, 0); le16(zip, 0x21);
    le32(zip, crc); le32(zip, data.size()); le32(zip, text.size()); le16(zip, name.size()); le16(zip, 0);
    zip += name + data;
    // The central directory repeats the entry's data. Its last field is the position of the local
    // header, which is 0 because the single entry starts the archive.
    le32(central, 0x02014b50); le16(central, 20); le16(central, 20); le16(central, 0); le16(central, 8);
    le16(central, 0); le16(central, 0x21); le32(central, crc); le32(central, data.size()); le32(central, text.size());
    le16(central, name.size()); le16(central, 0); le16(central, 0); le16(central, 0); le16(central, 0);
    le32(central, 0); le32(central, 0);
    central += name;
    // Taken before the directory is appended, since the end record must say where the directory
    // starts. For hello.txt that is 30 + 9 + 11 = 50.
    const size_t offset = zip.size();
    zip += central;
    le32(zip, 0x06054b50); le16(zip, 0); le16(zip, 0); le16(zip, 1); le16(zip, 1);
    le32(zip, central.size()); le32(zip, offset); le16(zip, 0);
    return zip;
}

TEST(Zip, DeflatedEntriesAreInflatedAndDamageIsRefused) {
    std::vector<QovToolsZipEntry> entries;
    std::wstring error;
    ASSERT_TRUE(QovToolsReadZip(DeflatedArchive("hello.txt"), entries, error)) << error;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].data, "hello hello hello\n");

    entries.clear();
    EXPECT_FALSE(QovToolsReadZip(DeflatedArchive("../../evil.txt"), entries, error));
    EXPECT_NE(error.find(L"outside the archive's folder"), std::wstring::npos);
    std::string damaged = DeflatedArchive("hello.txt");
    // 30 bytes of header and 9 of name put the data at offset 39, so this changes its fourth byte,
    // at offset 42.
    damaged[30 + 9 + 3] ^= 0x55;  // inside the compressed data
    EXPECT_FALSE(QovToolsReadZip(damaged, entries, error));
    EXPECT_FALSE(QovToolsReadZip("PK not really", entries, error));
}

TEST(ToolsFiles, ThroughTheLibrary) {
    qtest::ScratchDir dir(L"conv");
    using FileToFile = HRESULT(WINAPI*)(LPCWSTR, LPCWSTR);
    using ZipToHtml = HRESULT(WINAPI*)(LPCWSTR, LPCWSTR, BSTR*);
    using Convert = HRESULT(WINAPI*)(LPCWSTR, LONG, BSTR*);
    auto compress = reinterpret_cast<FileToFile>(tools::Export("QovToolsCompressHtml2Zip"));
    auto unzip = reinterpret_cast<ZipToHtml>(tools::Export("QovToolsZip2Html"));
    auto convert = reinterpret_cast<Convert>(tools::Export("QovToolsConvertToHtmlFile2"));
    // The casts accept a null from a missing export, so the pointers are checked before the first
    // call.
    ASSERT_TRUE(compress && unzip && convert);

    // A page and the files it loads go into the archive; one outside its folder stays out.
    ::CreateDirectoryW((dir / L"site").c_str(), nullptr);
    ::CreateDirectoryW((dir / L"site\\img").c_str(), nullptr);
    qtest::WriteBytes(dir / L"site\\page.htm", "<img src=\"img/a.png\"><script src=\"../up.js\"></script>");
    qtest::WriteBytes(dir / L"site\\img\\a.png", "png");
    // The script does exist on disk, so it can only be its place outside the page's folder that
    // keeps it out of the archive.
    qtest::WriteBytes(dir / L"up.js", "js");
    ASSERT_EQ(compress((dir / L"site\\page.htm").c_str(), (dir / L"page.zip").c_str()), S_OK);
    CQovBstr page;
    ASSERT_EQ(unzip((dir / L"page.zip").c_str(), (dir / L"out").c_str(), page.Address()), S_OK);
    // The call gives back the path of the unpacked page, not its text.
    EXPECT_EQ(page.Text(), dir / L"out\\page.htm");
    EXPECT_EQ(qtest::ReadBytes(dir / L"out\\img\\a.png"), "png");
    std::vector<QovToolsZipEntry> entries;
    std::wstring error;
    ASSERT_TRUE(QovToolsReadZip(qtest::ReadBytes(dir / L"page.zip"), entries, error));
    ASSERT_EQ(entries.size(), 2u);  // the script outside the page's folder stays out
    // The page comes first in the archive and the files it loads follow.
    EXPECT_EQ(entries[1].name, L"img/a.png");

    qtest::WriteBytes(dir / L"note.rtf", "{\\rtf1 Rich \\b text\\b0}");
    ASSERT_EQ(convert((dir / L"note.rtf").c_str(), 0, page.Address()), S_OK);
    std::wstring html;
    ASSERT_TRUE(QovLoadHtmlTextFile(page.Text(), html));
    EXPECT_NE(html.find(L"Rich <b>text</b>"), std::wstring::npos) << html;

    qtest::WriteBytes(dir / L"utf8.txt", "caf\xC3\xA9");
    // The file has no byte order mark, so the flag tells the converter to read C3 A9 as one
    // letter.
    ASSERT_EQ(convert((dir / L"utf8.txt").c_str(), QOVTOOLS_CONVERT_UTF8, page.Address()), S_OK);
    ASSERT_TRUE(QovLoadHtmlTextFile(page.Text(), html));
    EXPECT_NE(html.find(L"caf\x00E9"), std::wstring::npos);

    qtest::WriteBytes(dir / L"report.docx", "PK");
    // A known format that cannot be converted here has an error code of its own, and the output is
    // null afterwards, although it held a path from the call before.
    EXPECT_EQ(convert((dir / L"report.docx").c_str(), 0, page.Address()), QOVTOOLS_E_NOT_AVAILABLE);
    EXPECT_EQ(page.Get(), nullptr);
    qtest::WriteBytes(dir / L"binary.dat", std::string("\x01\0\x02", 3));
    // Failure codes of an HRESULT are negative, so "less than 0" accepts whichever error is
    // returned.
    EXPECT_LT(convert((dir / L"binary.dat").c_str(), 0, page.Address()), 0);
    EXPECT_LT(convert((dir / L"missing.txt").c_str(), 0, page.Address()), 0);
}

}  // namespace
