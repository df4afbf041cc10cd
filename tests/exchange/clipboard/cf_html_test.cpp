/*
 * Checks the text block behind the clipboard's HTML format in both directions, and the memory
 * block for dropped files along with the choice among image formats. For HTML, Make builds the
 * block, Read takes the four offsets out of its header, and StartsAt looks at what really stands
 * at each offset, so the numbers are tested against the text and not against fixed values. The
 * blocks are built in memory and the system clipboard is not opened.
 */
#include "exchange/QovClipboard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Positions in bytes of the UTF-8 text, counted from the start of the whole block, header
// included.
struct Offsets {
    size_t startHtml = 0, endHtml = 0, startFragment = 0, endFragment = 0;
};

// Takes the first occurrence of the name. The offset lines stand ahead of SourceURL, so a name
// written inside the URL is not picked up.
size_t Field(const std::string& text, const char* name) {
    const size_t at = text.find(name);
    EXPECT_NE(at, std::string::npos) << name;
    // Without this return, npos plus the name's length would wrap round to a small position and
    // read digits from the wrong place.
    if (at == std::string::npos) return 0;
    // Exactly eight characters are read and each must be a digit, so a shorter number fails on the
    // line break behind it. Base 10 matters because of the leading zeros: "00000105" is 105.
    const std::string digits = text.substr(at + std::char_traits<char>::length(name), 8);
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << digits;
    return std::strtoul(digits.c_str(), nullptr, 10);
}

Offsets Read(const std::string& text) {
    return {Field(text, "StartHTML:"), Field(text, "EndHTML:"), Field(text, "StartFragment:"),
            Field(text, "EndFragment:")};
}

// The position must not lie beyond the text's end, where compare throws. Near the end compare uses
// what is left, which is then simply unequal.
bool StartsAt(const std::string& text, size_t at, const char* what) {
    return text.compare(at, std::char_traits<char>::length(what), what) == 0;
}

std::string Make(const std::wstring& html, const std::wstring& url = L"") {
    std::string out;
    EXPECT_TRUE(QovMakeCFHtml(html, url, out));
    return out;
}

}  // namespace

TEST(CfHtml, PlainFragmentIsWrappedTwice) {
    const std::string text = Make(L"<b>x</b>", L"http://a/b");
    EXPECT_EQ(text.find("Version:1.0\r\nStartHTML:"), 0u);
    EXPECT_NE(text.find("\r\nSourceURL:http://a/b\r\n\r\n<html><body>\r\n<!--StartFragment -->\r\n<b>x</b>\r\n"
                        "<!--EndFragment-->\r\n\r\n</body></html>\r\n"),
              std::string::npos);
    const Offsets o = Read(text);
    // The fragment offsets point at the marker comments themselves and not at the text between
    // them. The end of the HTML is the end of the block, with the last line break counted and no
    // terminating zero.
    EXPECT_TRUE(StartsAt(text, o.startHtml, "<html><body>"));
    EXPECT_TRUE(StartsAt(text, o.startFragment, "<!--StartFragment"));
    EXPECT_TRUE(StartsAt(text, o.endFragment, "<!--EndFragment"));
    EXPECT_EQ(o.endHtml, text.size());
}

TEST(CfHtml, OffsetsStayOrderedAndExact) {
    // html and url are the input; the other three are the text expected at StartHTML,
    // StartFragment and EndFragment. Where a page has a head but no body, the start marker goes
    // behind the head. The last case shows that htmlx is not taken for an html element and so is
    // wrapped like any fragment.
    struct Case {
        const wchar_t* html;
        const wchar_t* url;
        const char* htmlAt;
        const char* fragmentAt;
        const char* endAt;
    } cases[] = {
        // An html element of its own, in capitals: not wrapped again, comments inside the body.
        {L"<HTML><BODY>x</BODY></HTML>", L"", "<HTML>", "<!--StartFragment -->\r\nx", "<!--EndFragment-->\r\n</BODY>"},
        {L"<html lang=\"en\"><head><title>t</title></head><body class=a>y</body></html>", L"", "<html lang",
         "<!--StartFragment -->\r\ny", "<!--EndFragment-->\r\n</body>"},
        {L"<html><head></head>z</html>", L"", "<html>", "<!--StartFragment -->\r\nz", "<!--EndFragment-->\r\n</html>"},
        // A body without an html element gets only the html element around it.
        {L"<body>w</body>", L"", "<html>\r\n<body>", "<!--StartFragment -->\r\nw", "<!--EndFragment-->\r\n</body>"},
        {L"<html><body><!--StartFragment-->v<!--EndFragment--></body></html>", L"", "<html>", "<!--StartFragment-->v",
         "<!--EndFragment--></body>"},
        // A start comment alone: the fragment ends at the body's end.
        {L"<html><body><!--StartFragment-->u</body></html>", L"", "<html>", "<!--StartFragment-->u", "</body>"},
        // The URL is in the header: markers written in it never move an offset.
        {L"<p>q</p>", L"http://x/<html><!--StartFragment--><!--EndFragment-->", "<html><body>",
         "<!--StartFragment -->\r\n<p>", "<!--EndFragment-->\r\n\r\n</body>"},
        {L"<htmlx>s</htmlx>", L"", "<html><body>", "<!--StartFragment -->\r\n<htmlx>", "<!--EndFragment-->"},
    };
    for (const auto& c : cases) {
        const std::string text = Make(c.html, c.url);
        const Offsets o = Read(text);
        // The four offsets must nest: HTML start, fragment start, fragment end, HTML end. The
        // whole block is printed on failure, which shows the case that failed.
        EXPECT_LE(o.startHtml, o.startFragment) << text;
        EXPECT_LE(o.startFragment, o.endFragment) << text;
        EXPECT_LE(o.endFragment, o.endHtml) << text;
        EXPECT_EQ(o.endHtml, text.size()) << text;
        EXPECT_TRUE(StartsAt(text, o.startHtml, c.htmlAt)) << text;
        EXPECT_TRUE(StartsAt(text, o.startFragment, c.fragmentAt)) << text;
        EXPECT_TRUE(StartsAt(text, o.endFragment, c.endAt)) << text;
        // Catches a page with an html element of its own that was wrapped a second time.
        EXPECT_EQ(text.find("<html><body>\r\n<html", 0), std::string::npos) << text;
    }
}

TEST(CfHtml, UrlLineAndUtf8) {
    std::string text = Make(L"x", L"");
    EXPECT_NE(text.find("\r\nSourceURL:\r\n\r\n<html>"), std::string::npos);
    // The carriage return and the line feed each become a space, hence the two spaces in the
    // expected line.
    text = Make(L"x", L"http://a/\r\nStartHTML:1");  // a line break cannot add a header line
    EXPECT_NE(text.find("SourceURL:http://a/  StartHTML:1\r\n"), std::string::npos);
    EXPECT_EQ(Read(text).startHtml, text.find("<html>"));
    // The two characters take two and three bytes in UTF-8. Offsets counted in characters would
    // come out three short of the block's size.
    text = Make(L"\u00E9\u4E2D", L"");
    EXPECT_NE(text.find("\xC3\xA9\xE4\xB8\xAD"), std::string::npos);
    const Offsets o = Read(text);
    EXPECT_EQ(o.endHtml, text.size());
}

TEST(CfHtml, Parse) {
    // url starts with a known word so that the test can tell "left alone" from "set to empty":
    // without a SourceURL line it keeps its value. A URL that is given loses the spaces around it.
    std::wstring html, url = L"untouched";
    EXPECT_TRUE(QovParseCFHtml(L"Version:1.0\r\nSourceURL: http://a/b \r\n\r\n<html>x</html>", html, url));
    EXPECT_EQ(html, L"<html>x</html>");
    EXPECT_EQ(url, L"http://a/b");
    url = L"untouched";
    EXPECT_TRUE(QovParseCFHtml(L"Version:1.0\r\n<p>", html, url));
    EXPECT_EQ(url, L"untouched");
    EXPECT_FALSE(QovParseCFHtml(L"Version:1.0\r\nno markup", html, url));
    // The "<" inside the URL line does not count as the start of the markup; the HTML begins on
    // the next line.
    EXPECT_TRUE(QovParseCFHtml(L"SourceURL:http://a/<b>\r\n<i>y</i>", html, url));
    EXPECT_EQ(html, L"<i>y</i>");
    EXPECT_FALSE(QovParseCFHtml(L"SourceURL:", html, url));
    EXPECT_FALSE(QovParseCFHtml(L"", html, url));
}

TEST(DropFiles, BlockLayoutAndChoice) {
    const std::wstring name = L"C:\\a\\b.txt";
    HGLOBAL block = QovMakeDropFiles({name});
    ASSERT_NE(block, nullptr);
    // The header takes 20 bytes, each character 2, and the two closing zeros 4. For this name of
    // 10 characters that is 20 + 20 + 4 = 44.
    EXPECT_EQ(::GlobalSize(block), 2 * name.size() + 24);
    const BYTE* data = static_cast<const BYTE*>(::GlobalLock(block));
    const DROPFILES* header = reinterpret_cast<const DROPFILES*>(data);
    EXPECT_EQ(header->pFiles, 20u);
    EXPECT_TRUE(header->fWide);
    const wchar_t* names = reinterpret_cast<const wchar_t*>(data + 20);
    EXPECT_EQ(std::wstring(names), name);
    // The first zero ends the name and the second, an empty name, ends the list.
    EXPECT_EQ(names[name.size()], 0);
    EXPECT_EQ(names[name.size() + 1], 0);
    ::GlobalUnlock(block);

    QovStringArray files;
    EXPECT_TRUE(QovGetDropFiles(static_cast<HDROP>(block), files));
    EXPECT_EQ(files, (QovStringArray{name}));
    ::GlobalFree(block);

    // A list from elsewhere whose names run off the block's end is refused before the shell reads it.
    HGLOBAL bad = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 20 + 8);
    BYTE* raw = static_cast<BYTE*>(::GlobalLock(bad));
    reinterpret_cast<DROPFILES*>(raw)->pFiles = 20;
    reinterpret_cast<DROPFILES*>(raw)->fWide = TRUE;
    // Fills the 8 bytes behind the header with four wide characters and no zero, so reading the
    // name would run past the block.
    for (int i = 20; i < 28; ++i) raw[i] = 'a';
    ::GlobalUnlock(bad);
    files.clear();
    EXPECT_FALSE(QovGetDropFiles(static_cast<HDROP>(bad), files));
    EXPECT_TRUE(files.empty());
    raw = static_cast<BYTE*>(::GlobalLock(bad));
    // Now the names would start at byte 4000 of a block of 28.
    reinterpret_cast<DROPFILES*>(raw)->pFiles = 4000;
    ::GlobalUnlock(bad);
    EXPECT_FALSE(QovGetDropFiles(static_cast<HDROP>(bad), files));
    ::GlobalFree(bad);

    // PNG wins while it is at most a fifth larger than the JPEG: for 100 the limit is 120, for
    // 1000 it is 1200, so 1210 loses. A size of 0 rules that format out, and with both at 0 the
    // bitmap is left.
    struct Case {
        DWORD jpeg, png;
        QovClipboardImageChoice choice;
    } cases[] = {
        {100, 120, QovClipboardImageChoice::Png},  {100, 121, QovClipboardImageChoice::Jpeg},
        {100, 99, QovClipboardImageChoice::Png},   {0, 50, QovClipboardImageChoice::Png},
        {50, 0, QovClipboardImageChoice::Jpeg},    {0, 0, QovClipboardImageChoice::Bmp},
        {1000, 1210, QovClipboardImageChoice::Jpeg},
    };
    for (const auto& c : cases) EXPECT_EQ(QovChooseClipboardImage(c.jpeg, c.png), c.choice) << c.jpeg << "/" << c.png;
}
