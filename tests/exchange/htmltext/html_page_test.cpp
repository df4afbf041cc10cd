/*
 * Checks the helpers that work on an HTML page as plain text, finding tags by search and not
 * through a parser. They remove document type declarations, cut out or replace parts of the page,
 * insert text at fixed places and set the charset declaration. The encoding helpers then turn the
 * page into bytes and decide which charset can hold it. The file title helpers apply the title
 * functions to a saved page. Many cases use pages with missing, reversed or unclosed tags, because
 * the fallbacks are part of the behaviour.
 */
#include "exchange/QovHtmlPage.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "foundation/QovTextFile.h"
#include "tests/support/test_util.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

TEST(HtmlPage, Doctype) {
    // A null result means the page must come back unchanged. One declaration is kept, HTML 4.01
    // Transitional in double quotes with single blanks, whatever its letter case. Single quotes or
    // a doubled blank already make it foreign. A blank has to follow the word DOCTYPE for it to
    // count as a declaration.
    struct Case {
        const wchar_t* page;
        bool removed;
        const wchar_t* result;
    } cases[] = {
        {L"<!doctype html public \"-//w3c//dtd html 4.01 transitional//en\"><p>", false, nullptr},
        {L"<!DOCTYPE HTML PUBLIC '-//W3C//DTD HTML 4.01 Transitional//EN'><p>", true, L"<p>"},
        {L"<!DOCTYPE HTML  PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\"><p>", true, L"<p>"},
        {L"a<!DOCTYPE html>b", true, L"ab"},
        {L"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"x.dtd\">\n<html>", true, L"\n<html>"},
        {L"<html>", false, nullptr},
        {L"<!DOCTYPE html", true, L"<!DOCTYPE html"},  // without its ">" it stays
        {L"<!DOCTYPEhtml>", false, nullptr},
    };
    for (const auto& c : cases) {
        std::wstring page = c.page;
        EXPECT_EQ(QovHtmlRemoveForeignDoctype(page), c.removed) << c.page;
        EXPECT_EQ(page, c.result ? c.result : c.page) << c.page;
    }
    // An overlong declaration is left alone. Its 1111 characters are 10 for the opening with its
    // blank, 1100 for the filler and 1 for the closing bracket.
    std::wstring longDeclaration = L"<!DOCTYPE " + std::wstring(1100, L'x') + L">";
    EXPECT_FALSE(QovHtmlRemoveForeignDoctype(longDeclaration));
    EXPECT_EQ(longDeclaration.size(), 1111u);
}

TEST(HtmlPage, BodyHeadTitle) {
    std::wstring out;
    // Without a body element the content of the html element is taken, and without that the whole
    // page. Tags in reversed order give an empty body, and an opening tag that never closes is
    // treated as if there were none. The call succeeds in each of these cases.
    struct BodyCase {
        const wchar_t* page;
        const wchar_t* body;
    } bodies[] = {
        {L"<html><BODY class=x>abc</body></html>", L"abc"},
        {L"<html lang=en>abc</html>", L"abc"},
        {L"just <b>a</b> fragment", L"just <b>a</b> fragment"},
        {L"</body>x<body>", L""},
        {L"<body", L"<body"},
    };
    for (const auto& c : bodies) {
        EXPECT_TRUE(QovHtmlGetBody(c.page, out));
        EXPECT_EQ(out, c.body) << c.page;
    }

    std::wstring page = L"<body class=x>abc</body>";
    EXPECT_TRUE(QovHtmlClearBody(page));
    // Only the content goes; both tags and the attributes stay.
    EXPECT_EQ(page, L"<body class=x></body>");
    std::wstring reversed = L"</body><body>";
    // With the end tag first there is no range to clear, so the page has to stay as it was.
    EXPECT_FALSE(QovHtmlClearBody(reversed));
    EXPECT_EQ(reversed, L"</body><body>");

    EXPECT_TRUE(QovHtmlGetHead(L"<head><title>t</title></head>", out));
    // The head is returned with its own tags, unlike the body, and it needs its end tag to be
    // found.
    EXPECT_EQ(out, L"<head><title>t</title></head>");
    EXPECT_FALSE(QovHtmlGetHead(L"<head><title>t</title>", out));

    EXPECT_EQ(QovHtmlGetTitle(L"<TITLE>Hi</Title>"), L"Hi");
    // The opening tag is matched whole, so a title tag with attributes is not recognised.
    EXPECT_EQ(QovHtmlGetTitle(L"<title lang=en>Hi</title>"), L"");
    EXPECT_EQ(QovHtmlGetTitle(L"<title>Hi"), L"");
}

TEST(HtmlPage, SetTitleAndInsertions) {
    std::wstring page = L"<head><title>a</title></head>";
    // The result tells whether the page changed: setting the title it already has, or a null one,
    // gives false.
    EXPECT_FALSE(QovHtmlSetTitle(page, L"a"));
    EXPECT_FALSE(QovHtmlSetTitle(page, nullptr));
    EXPECT_TRUE(QovHtmlSetTitle(page, L"b"));
    EXPECT_EQ(page, L"<head><title>b</title></head>");

    std::wstring bare = L"<p>x</p>";
    EXPECT_TRUE(QovHtmlSetTitle(bare, L"b"));
    // With neither a title nor a head the new element goes to the very front. When there is a
    // head, it goes right behind the opening tag, attributes included.
    EXPECT_EQ(bare, L"<title>b</title><p>x</p>");
    std::wstring withHead = L"<HEAD id=1><meta></HEAD>";
    EXPECT_TRUE(QovHtmlSetTitle(withHead, L"t"));
    EXPECT_EQ(withHead, L"<HEAD id=1><title>t</title><meta></HEAD>");

    std::wstring html = L"<html><head></head><body a=1>x</body></html>";
    QovHtmlInsertAfterHead(L"1", html);
    QovHtmlInsertBeforeHeadEnd(L"2", html);
    QovHtmlInsertAfterBody(L"3", html);
    QovHtmlInsertBeforeBodyEnd(std::wstring(L"4"), html);
    EXPECT_EQ(html, L"<html><head>12</head><body a=1>3x4</body></html>");
    // Without tags to aim at, the first three calls put their text at the front and the last one
    // at the end. The page grows from "x" through "1x", "21x" and "321x" to "321x4".
    std::wstring none = L"x";
    QovHtmlInsertAfterHead(L"1", none);
    QovHtmlInsertBeforeHeadEnd(L"2", none);
    QovHtmlInsertAfterBody(L"3", none);
    QovHtmlInsertBeforeBodyEnd(std::wstring(L"4"), none);
    EXPECT_EQ(none, L"321x4");
    // The overload for narrow strings also finds the end tag regardless of letter case.
    std::string narrow = "<body>a</BODY>";
    QovHtmlInsertBeforeBodyEnd(std::string("b"), narrow);
    EXPECT_EQ(narrow, "<body>ab</BODY>");
}

TEST(HtmlPage, MarkedContent) {
    std::wstring out;
    // Here the end marker may differ in letter case, but the start marker has to match exactly, as
    // the next call shows.
    EXPECT_TRUE(QovHtmlGetMarkedContent(L"x<!--QovHtmlContentBegin-->abc<!--qovhtmlcontentend-->y", out));
    EXPECT_EQ(out, L"abc");
    EXPECT_FALSE(QovHtmlGetMarkedContent(L"<!--qovhtmlcontentbegin-->abc<!--QovHtmlContentEnd-->", out));
    EXPECT_FALSE(QovHtmlGetMarkedContent(L"<!--QovHtmlContentEnd--><!--QovHtmlContentBegin-->", out));
    // Markers with nothing between them are a success with empty content, not a failure.
    EXPECT_TRUE(QovHtmlGetMarkedContent(L"<!--QovHtmlContentBegin--><!--QovHtmlContentEnd-->", out));
    EXPECT_EQ(out, L"");

    EXPECT_TRUE(QovHtmlRewrapMarkedContent(L"a<!--QovHtmlContentBegin-->b<!--QovHtmlContentEnd-->c", out));
    // Text outside the markers is dropped, and the markers themselves are kept.
    EXPECT_EQ(out, L"<!--QovHtmlContentBegin-->b<!--QovHtmlContentEnd-->");
    // Unlike extraction, insertion also accepts the start marker in lower case.
    std::wstring page = L"<!--qovhtmlcontentbegin-->z";
    EXPECT_TRUE(QovHtmlInsertAfterContentBegin(page, L"y"));
    EXPECT_EQ(page, L"<!--qovhtmlcontentbegin-->yz");
    std::wstring unmarked = L"z";
    // Without a marker the text goes to the front of the page.
    QovHtmlInsertAfterContentBegin(unmarked, L"y");
    EXPECT_EQ(unmarked, L"yz");
}

TEST(HtmlPage, CharsetMeta) {
    // The old declaration is removed wherever it is found, and the new one is put on a fresh line
    // after the head tag.
    std::string page = "<html><head><meta http-equiv=content-type content='text/html; charset=gb2312'></head></html>";
    EXPECT_TRUE(QovHtmlSetCharsetMeta(page, L"utf-8"));
    EXPECT_EQ(page,
              "<html><head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head></html>");

    // Only the first declaration is replaced; the second stays. With no head the new one goes to
    // the front, so a reader that goes by the first declaration sees charset c.
    std::string two = "<meta name=x><meta http-equiv=\"Content-Type\" content=\"text/html; charset=a\">"
                      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=b\">";
    QovHtmlSetCharsetMeta(two, L"c");
    EXPECT_EQ(two, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=c\"><meta name=x>"
                   "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=b\">");
    // The old tag has no closing bracket, so just the start of the page is checked for the new
    // declaration.
    std::string open = "<meta http-equiv=Content-Type content=\"charset=x\"";
    QovHtmlSetCharsetMeta(open, L"y");
    EXPECT_EQ(open.find("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=y\">"), 0u);
}

TEST(HtmlPage, EncodingKeepsADeclaredCharsetOnlyWhenItHoldsTheText) {
    ASSERT_EQ(::GetACP(), 1252u) << "the cases assume the Western ANSI code page";
    CQovComInit com;
    EXPECT_TRUE(QovIsAnsiRepresentable(L"caf\u00E9"));
    EXPECT_FALSE(QovIsAnsiRepresentable(L"\u4E2D"));
    // U+0101 is an "a" with a macron. A best-fit conversion would turn it into a plain "a", so the
    // test must count that as a loss.
    EXPECT_FALSE(QovIsAnsiRepresentable(L"\u0101"));  // no look-alike stands in for it

    std::string bytes;
    std::wstring charset;
    const std::wstring latin2 =
        L"<head><meta http-equiv=Content-Type content=\"text/html; charset=iso-8859-2\"></head>\u0141";
    // With the last argument true the declared charset is kept, since ISO 8859-2 has the letter
    // U+0141, at byte A3.
    EXPECT_TRUE(QovEncodeHtmlText(latin2, bytes, &charset, true));
    EXPECT_EQ(charset, L"iso-8859-2");
    EXPECT_NE(bytes.find("\xA3"), std::string::npos);  // L with stroke in ISO 8859-2

    const std::wstring declaredUtf8 = L"<head><meta http-equiv=Content-Type content=\"text/html; charset=utf-8\"></head>e";
    // With false, the declared UTF-8 gives way to the default web charset, which can hold this
    // plain text. The declaration has to be rewritten to match, or the bytes would be read in the
    // wrong charset.
    EXPECT_TRUE(QovEncodeHtmlText(declaredUtf8, bytes, &charset, false));
    EXPECT_EQ(charset, QovGetDefaultWebCharset());
    EXPECT_NE(bytes.find("charset=" + wstr::ToUtf8(charset) + "\""), std::string::npos);
    EXPECT_EQ(bytes.find("charset=utf-8"), std::string::npos);

    // A declared charset that cannot hold the text would lose it: the page goes out as UTF-8.
    const std::wstring cjk = L"<head><meta http-equiv=Content-Type content=\"text/html; charset=iso-8859-1\"></head>\u4E2D";
    EXPECT_TRUE(QovEncodeHtmlText(cjk, bytes, &charset, false));
    EXPECT_EQ(charset, L"utf-8");
    // These three bytes are U+4E2D in UTF-8, so the character itself survived and not a
    // replacement mark.
    EXPECT_NE(bytes.find("\xE4\xB8\xAD"), std::string::npos);
    EXPECT_NE(bytes.find("charset=utf-8"), std::string::npos);
    // An unknown charset name cannot be encoded to, so the page becomes UTF-8 although "x" would
    // fit almost anywhere.
    const std::wstring unknown = L"<meta http-equiv=Content-Type content=\"text/html; charset=no-such-set\">x";
    EXPECT_TRUE(QovEncodeHtmlText(unknown, bytes, &charset, false));
    EXPECT_EQ(charset, L"utf-8");

    // The ANSI variant also turns to UTF-8 when the text does not fit the code page; otherwise it
    // uses the default web charset.
    EXPECT_TRUE(QovEncodeHtmlTextAnsi(L"\u4E2D", bytes, &charset, false));
    EXPECT_EQ(charset, L"utf-8");
    EXPECT_TRUE(QovEncodeHtmlTextAnsi(L"e", bytes, &charset, false));
    EXPECT_EQ(charset, QovGetDefaultWebCharset());

    EXPECT_TRUE(QovEncodeHtmlTextUtf8(L"<head><meta http-equiv=Content-Type content=\"text/html; charset=UTF-8\"></head>", bytes));
    // A declaration that already names UTF-8 keeps its own spelling in capitals.
    EXPECT_NE(bytes.find("charset=UTF-8\">"), std::string::npos);
    // The plain variant only converts the characters and leaves even a wrong declaration as it is.
    EXPECT_TRUE(QovEncodeHtmlTextUtf8Plain(L"<meta charset=x>\u00E9", bytes));
    EXPECT_EQ(bytes, "<meta charset=x>\xC3\xA9");
}

TEST(HtmlPage, FileTitle) {
    qtest::ScratchDir dir(L"page");
    const std::wstring file = dir / L"p.htm";
    ASSERT_TRUE(QovSaveUnicodeTextFile(file, L"<html><head><title>old</title></head></html>"));
    EXPECT_EQ(QovHtmlGetFileTitle(file), L"old");
    // Setting the title the file already has reports false, just as it does for a page in memory.
    EXPECT_FALSE(QovHtmlSetFileTitle(file, L"old"));
    EXPECT_TRUE(QovHtmlSetFileTitle(file, L"new"));
    EXPECT_EQ(QovHtmlGetFileTitle(file), L"new");
    // A missing file reads as an empty title, while setting its title fails.
    EXPECT_EQ(QovHtmlGetFileTitle(dir / L"missing.htm"), L"");
    EXPECT_FALSE(QovHtmlSetFileTitle(dir / L"missing.htm", L"x"));
}
