// The document helpers' text parsers under the fuzz driver: tags and attributes, entities and the
// in-place buffers, page text, templates and page lists, MIME, CF_HTML and drop lists, XML and the
// advertisement feed.
#include <windows.h>
#include <shellapi.h>
#include <wrl/client.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "exchange/QovAdsFeed.h"
#include "exchange/QovClipboard.h"
#include "exchange/QovHtmlImport.h"
#include "exchange/QovHtmlPage.h"
#include "exchange/QovHtmlTag.h"
#include "exchange/QovMime.h"
#include "exchange/QovPageLists.h"
#include "exchange/QovXml.h"
#include "tests/fuzz/fuzz.h"

namespace fuzz {

namespace {

// Mixes proper tags with awkward ones: a ">" inside quotes, unquoted and missing values, and
// escaped quotes. The entity target starts from the same texts.
const std::vector<std::string> kTagSeeds = {
    "<a href='x' title=\"y\">", "<img src = 'a b.png' >", "<a b='x' c>", "<br/>", "<body onLoad=init()>",
    "<a title='x>y' href='b'>rest", "<a x= y>", "<a href=\"it\\\"s\">", "</p>", "<meta http-equiv=Content-Type>",
    "<a href='x&amp;y&lt;&mdash;'>"};
const std::vector<std::string> kTagTokens = {"href", "src", "title", "=", "'", "\"", "\\\"", "\\'", "/>", "<",
                                             " on", "onclick=", "&amp;", "&quot;", "&apos;", "&lt;", "&nbsp;"};

const std::vector<std::string> kPageSeeds = {
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html><head><title>t</title></head>"
    "<body class=x>abc</body></html>",
    "<html><head><meta http-equiv=content-type content='text/html; charset=gb2312'></head><body></body></html>",
    "<!--QovHtmlContentBegin-->x<!--QovHtmlContentEnd-->", "<!DOCTYPE html>", "<body><body></body>",
    "<title></title></title><title>"};
const std::vector<std::string> kPageTokens = {"<head", "</head>", "<body", "</body>", "<html", "</html>", "<title>",
                                              "</title>", "<!DOCTYPE ", "<meta", "charset=", "http-equiv=",
                                              "content=", "<!--QovHtmlContentBegin-->", "<!--QovHtmlContentEnd-->"};

const std::vector<std::string> kListSeeds = {
    "[URLAndFile]\nCount=2\n0_URL=http://a\n0_FileName=a\n1_URL=b",
    "[Frames]\nCount=1\n0_FrameURL=u\n0_FrameName=n\n0_FrameInclueScriptFileName=s",
    "%title%%text%\t  x  \t\r\n\r\n"};
// The extreme counts contradict the number of lines in the text, so a reader that believes
// "Count=" would loop or allocate far too much.
const std::vector<std::string> kListTokens = {"[URLAndFile]", "[Frames]", "Count=", "Count=2147483647", "Count=-1",
                                              "_URL=", "_FileName=", "_FrameURL=", "\n", "\t", "  ", "%title%",
                                              "%text%", "%filename%", "&", "<", ">"};

const std::vector<std::string> kMimeSeeds = {"Zm9vYmFy", "QQAAAA==", "=?utf-8?B?w6k=?=", "a=3Db=\r\nc=E9=",
                                             "=\n=0", "////++++===="};
const std::vector<std::string> kMimeTokens = {"=", "==", "=\r\n", "=\n", "=3D", "=E9", "=ZZ", "\r\n", "+", "/", "A"};

const std::vector<std::string> kCfHtmlSeeds = {
    "Version:1.0\r\nStartHTML:00000097\r\nEndHTML:00000200\r\nSourceURL:http://a/\r\n\r\n<html><body>x</body></html>",
    "<HTML><BODY>x</BODY></HTML>", "<html lang=en><head></head>z</html>",
    "<html><body><!--StartFragment-->v</body></html>", "<body>w</body>"};
const std::vector<std::string> kCfHtmlTokens = {"<html>", "<html ", "<body>", "<body ", "</body>", "</html>",
                                                "<!--StartFragment-->", "<!--EndFragment-->", "<!--StartFrag",
                                                "SourceURL:", "\r\n", "<head>", "</head>"};

// The first text has "Ads" as its root and the second has it one level down, which leads to the
// two feed lookups in RunXmlTarget.
const std::vector<std::string> kXmlSeeds = {
    "<?xml version=\"1.0\"?><Ads><Ad Title=\"[t] x\" URL=\"http://a\"/><b Title='' URL='u'/></Ads>",
    "<Section><Ads><Ad Title=\"a\" URL=\"b\"/></Ads></Section>", "<a><b>x</b><c/></a>",
    "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;&e;</a>", "<a><![CDATA[<>]]><!-- c --><?pi x?></a>"};
const std::vector<std::string> kXmlTokens = {"<Ads>", "</Ads>", "<Ad ", "Title=\"", "URL=\"", "\"/>", "<", ">",
                                             "</", "/>", "<?xml", "?>", "<!--", "-->", "<![CDATA[", "]]>", "&amp;",
                                             "&#x10FFFF;", "&#0;", "xmlns=\"", "encoding=\"utf-16\"",
                                             "<?xml version='1.0' ", " encoding='windows-1252'", " standalone=\"no\"",
                                             "0000000000"};

// A declared version too long for the 30-byte buffer into which Wine's msxml3 copies it back.
const std::vector<std::string> kXmlFixed = {
    "<?xml version=\"1.00000000000000000000000000000000000000000000000000000000000\"?><Ads><Ad Title=\"[t] x\" "
    "URL=\"http://a\"/><b Title='' URL='u'/></Ads>"};

// The text cut at its first zero character, as a C string sees it.
std::wstring CText(const std::wstring& text) { return std::wstring(text.c_str()); }

// Arena 0 holds the tag, arena 1 the name and arena 2 the outputs. A new placement in an arena
// ends at the same guard and overwrites the one before, so an earlier pointer into that arena must
// not be read again.
void RunTagTarget(const Input& in) {
    const wchar_t* tag = Arena(0).Text(in.text);
    const wchar_t* name = Arena(1).Text(in.other.empty() ? L"href" : in.other);
    if (QovHtmlGetTagLength(tag) > static_cast<int>(std::wcslen(tag))) Fail("tag longer than its text");
    const int index = QovHtmlFindTagAttribute(tag, name);
    // A negative index means not found and is accepted. A found attribute must start inside the
    // tag, not in the text behind it.
    if (index >= 0 && index >= QovHtmlGetTagLength(tag)) Fail("attribute found past the tag");
    std::wstring value;
    QovHtmlGetTagAttribute(tag, name, value);
    // The size runs from 0 to 23. Zero is passed on to the function as it is, while the arena is
    // still asked for one character.
    const size_t size = in.Below(24);
    wchar_t* small = Arena(2).Buffer(L"", size ? size : 1);
    QovHtmlGetTagAttribute(tag, name, small, size);
    wchar_t* events = Arena(2).Buffer(L"", 18);
    QovHtmlFindEventAttribute(tag, events, 18);
    const size_t nameSize = 1 + in.Below(12);
    QovHtmlGetTagName(tag, Arena(2).Buffer(L"", nameSize), nameSize);
    QovHtmlGetTagKind(tag);
    QovHtmlIsClosingTag(tag);
    QovFindClosingQuote(tag, in.Below(2) ? L'\'' : L'"');
    QovFindCharSkipEscapes(tag, L'>');
    QovFindBlankOrTagEnd(tag);

    // The editors write in place: the buffer ends at the guard, so a write past its capacity faults.
    const std::wstring text = CText(in.text);
    // Leaves between 0 and 63 spare characters after the terminator: a text of 10 gets a capacity
    // of 11 to 74. Tight buffers reach the paths where an edit doesn't fit.
    const size_t capacity = text.size() + 1 + in.Below(64);
    wchar_t* buffer = Arena(0).Buffer(text, capacity);
    const wchar_t* setName = Arena(1).Text(in.other.empty() ? L"id" : in.other);
    // The value holds both kinds of quote, so neither can simply enclose it; the other choice is
    // an empty value.
    QovHtmlSetTagAttribute(buffer, capacity, setName, in.Below(2) ? L"v\"'" : L"");
    // The length must stay below the capacity, since the terminator needs a place too.
    if (std::wcslen(buffer) >= capacity) Fail("set attribute overran its buffer");
    QovHtmlRemoveTagAttribute(buffer, setName);
}

void RunEntityTarget(const Input& in) {
    const std::wstring text = CText(in.text);
    // Up to 47 spare characters: some runs have no room for a longer replacement, others have
    // plenty.
    const size_t capacity = text.size() + 1 + in.Below(48);
    wchar_t* buffer = Arena(0).Buffer(text, capacity);
    const std::wstring find = in.other.empty() ? L"&amp;" : CText(in.other);
    // Twelve characters or one, so that replacing the five of "&amp;" makes the text grow in some
    // runs and shrink in others.
    const wchar_t* replace = Arena(1).Text(in.Below(2) ? L"&quot;&apos;" : L"x");
    QovReplaceAllNoCase(buffer, capacity, Arena(2).Text(find), replace);
    QovHtmlDecodeEntities(buffer);
    QovHtmlEncodeEntities(buffer, capacity);
    QovHtmlEncodeQuote(buffer, capacity, in.Below(2) ? L'"' : L'\'');
    // Uses the whole input, zero characters included, because the string form knows its length.
    // The buffer above was cut at the first zero.
    std::wstring copy = in.text;
    QovHtmlDecodeEntitiesText(copy);
    // Measured once, before the next three edits. They may change the text, so the later positions
    // can lie even further outside it.
    const size_t length = std::wcslen(buffer);
    // The position runs from 0 to two past the terminator and the shift from -20 to 19, which
    // covers places outside the text and moves in both directions.
    QovShiftText(buffer, capacity, in.Below(length + 3), static_cast<int>(in.Below(40)) - 20);
    // This placement overwrites the replacement text in arena 1, which is no longer needed here.
    QovInsertTextAt(buffer, capacity, in.Below(length + 3), Arena(1).Text(in.other));
    QovDeleteTextAt(buffer, in.Below(length + 3), in.Below(40));
    QovReplaceCharInPlace(buffer, L'&', L'+');
    if (std::wcslen(buffer) >= capacity) Fail("buffer text longer than its capacity");
    QovStringListContainsNoCase(in.other, {text, L"a"});
}

void RunPageTarget(const Input& in) {
    // The same page text goes through all the edits below, so the later functions also meet what
    // the earlier ones left behind, such as inserted text or a changed title. Their order
    // therefore decides which states are tried.
    std::wstring html = in.text, out;
    QovHtmlRemoveForeignDoctype(html);
    QovHtmlGetBody(html, out);
    QovHtmlGetHead(html, out);
    QovHtmlGetTitle(html);
    QovHtmlGetMarkedContent(html, out);
    QovHtmlRewrapMarkedContent(html, out);
    QovHtmlSetTitle(html, in.other.c_str());
    QovHtmlInsertAfterHead(in.other, html);
    QovHtmlInsertBeforeHeadEnd(in.other, html);
    QovHtmlInsertAfterBody(in.other, html);
    QovHtmlInsertBeforeBodyEnd(in.other, html);
    QovHtmlInsertAfterContentBegin(html, in.other);
    QovHtmlClearBody(html);
    // The narrow overloads work on a separate copy of the raw bytes, which need not be valid in
    // any charset.
    std::string bytes = in.bytes;
    QovHtmlInsertBeforeBodyEnd(std::string("x"), bytes);
    QovHtmlSetCharsetMeta(bytes, in.Below(2) ? L"utf-8" : in.other);
    if (in.Below(8) == 0) {  // through MLang: slower, so less often
        std::wstring charset;
        QovEncodeHtmlText(in.text, bytes, &charset, in.Below(2) != 0);
        QovEncodeHtmlTextUtf8(in.text, bytes);
    }
}

void RunTemplateTarget(const Input& in) {
    std::wstring text = in.text;
    // The second argument runs from -1 to 8, so a negative value is tried too.
    QovTextToHtml(text, static_cast<int>(in.Below(10)) - 1);
    std::wstring page = in.other;
    QovImportTextAsHtml(in.text, in.other, page);
    const QovImportKind kinds[] = {QovImportKind::Flash, QovImportKind::Image, QovImportKind::Text};
    QovFillDefaultImportTemplate(kinds[in.Below(3)], in.other, in.text, page);
    QovUrlAndFileList urls;
    QovReadUrlAndFileList(urls, in.text);
    // A text of n characters has at most n + 1 lines, and an entry needs a line. A declared count
    // of 2147483647 in a short text must not produce entries of its own.
    if (urls.size() > in.text.size() + 1) Fail("more URL entries than lines");
    QovRemoveDuplicateUrls(urls);
    QovFindUrlIndex(urls, in.other);
    std::wstring written;
    // Writes the list after duplicates were removed, so entries parsed from damaged text go
    // through the writer as well.
    QovWriteUrlAndFileList(urls, written);
    QovFrameList frames;
    QovReadFrameList(frames, in.text);
    if (frames.size() > in.text.size() + 1) Fail("more frames than lines");
    QovWriteFrameList(frames, written);
}

void RunMimeTarget(const Input& in) {
    const char* text = Arena(0).Bytes(in.bytes, true);
    const size_t room = in.Below(64);
    // The arena memory is writable, so the cast is allowed. The room is 0 to 63 bytes with no
    // terminator, and one byte too many hits the guard.
    char* out = const_cast<char*>(Arena(1).Bytes(std::string(room, 'Z'), false));  // ends at the guard
    // The count goes in as the room available and comes back as the bytes written, which is why it
    // is set again before the next decoder.
    size_t count = room;
    QovBase64Decode(text, out, count);
    if (count > room) Fail("base64 decoded past its room");
    count = room;
    QovQPDecode(text, out, count);
    if (count > room) Fail("quoted-printable decoded past its room");
    std::string bytes;
    QovBase64DecodeToBytes(text, bytes);
    QovQPDecodeToText(text, bytes);
    std::wstring encoded;
    QovBase64Encode(encoded, in.bytes.data(), in.bytes.size());
    std::string back(encoded.size(), '\0');
    // Base64 text is ASCII, so cutting each wide character down to one byte loses nothing.
    for (size_t i = 0; i < encoded.size(); ++i) back[i] = static_cast<char>(encoded[i]);
    // Four bytes more than the input needs; the count that comes back must still be the exact
    // input length.
    std::string decoded(in.bytes.size() + 4, '\0');
    count = decoded.size();
    if (!QovBase64Decode(back.c_str(), decoded.data(), count) || decoded.compare(0, count, in.bytes) != 0 ||
        count != in.bytes.size())
        Fail("base64 round trip");
    QovQPEncode(encoded, in.bytes.data(), in.bytes.size());
    // Character 126 is the last printable one in ASCII, so this rejects the delete character along
    // with everything above it.
    for (wchar_t c : encoded)
        if (c > 126) Fail("quoted-printable beyond ASCII");
    QovBase64EncodeW(in.text.c_str());

    // Charset names come from the caller: any text must fail cleanly, and a word stays one line.
    const std::wstring charset = in.Below(3) == 0 ? std::wstring(L"utf-8")
                                 : in.Below(2)    ? std::wstring(L"iso-8859-2")
                                                  : CText(in.other);
    if (in.Below(4) == 0) {  // through MLang: slower, so less often
        std::wstring out;
        QovBase64DecodeToText(text, charset, out);
        QovMimeEncodeWord(out, CText(in.text), charset);
        // A line break in the charset name itself would show up in the word, so the rule is
        // applied just to names without one.
        if (out.find_first_of(L"\r\n") != std::wstring::npos && charset.find_first_of(L"\r\n") == std::wstring::npos)
            Fail("encoded word spans lines");
    }
    QovBase64DecodeToAnsiText(text);

    Microsoft::WRL::ComPtr<IStream> stream;
    // TRUE makes the stream free its memory when the last reference goes, so the early returns
    // below need no cleanup.
    if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return;
    QovBase64DecodeToStream(text, stream.Get());
    QovQPDecodeToStream(text, stream.Get());
    // The stream forms round-trip: the bytes written come back out of the encoded text.
    const LARGE_INTEGER zero = {};
    ULARGE_INTEGER empty = {};
    ULONG written = 0;
    // The two decoders above have left their output in the stream. It is emptied and rewound so
    // that the length check at the end sees this run's bytes alone.
    if (FAILED(stream->SetSize(empty)) || FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr)) ||
        FAILED(stream->Write(in.bytes.data(), static_cast<ULONG>(in.bytes.size()), &written)))
        return;
    std::wstring qp;
    // The write left the position at the end, and this call moves it again before the base64 one.
    // Both encoders must therefore start from the beginning of the stream on their own.
    if (!QovStreamToQP(stream.Get(), qp)) Fail("stream to quoted-printable");
    if (!QovStreamToBase64(stream.Get(), encoded)) Fail("stream to base64");
    std::string narrow(encoded.begin(), encoded.end());
    // The stream still holds the original bytes, so the decoder must replace them. Appending would
    // double the length and fail the check below.
    if (!QovBase64DecodeToStream(narrow.c_str(), stream.Get())) Fail("base64 back to a stream");
    STATSTG stat = {};
    if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart != in.bytes.size())
        Fail("stream round trip changed the length");
}

void RunCfHtmlTarget(const Input& in) {
    // The URL starts with the input's second text, so the parser is also called with an output
    // that is already filled.
    std::wstring html, url = in.other;
    QovParseCFHtml(in.text, html, url);
    std::string out;
    // A refusal ends the run here, and the drop list part below is skipped with it.
    if (!QovMakeCFHtml(in.text, in.other, out)) return;
    // Reads the eight characters after a field name as a decimal number: "StartHTML:00000097"
    // gives 97. The first match counts, which is the header's because it comes before the page.
    auto field = [&](const char* name) -> size_t {
        const size_t at = out.find(name);
        if (at == std::string::npos) Fail("CF_HTML field missing");
        return std::strtoul(out.substr(at + std::strlen(name), 8).c_str(), nullptr, 10);
    };
    const size_t startHtml = field("StartHTML:"), endHtml = field("EndHTML:");
    const size_t startFragment = field("StartFragment:"), endFragment = field("EndFragment:");
    // The fragment must lie inside the page. Equal offsets are accepted, so an empty fragment
    // passes.
    if (!(startHtml <= startFragment && startFragment <= endFragment && endFragment <= endHtml))
        Fail("CF_HTML offsets out of order");
    // The offsets count bytes of the finished UTF-8 block, header included, so the last one equals
    // its size.
    if (endHtml != out.size()) Fail("CF_HTML EndHTML is not the length");

    // A drop list from elsewhere: any bytes at all in the block.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, in.bytes.size() + 1);
    if (!block) return;
    // The block is one byte larger than the input, so even an empty input gives memory that can be
    // locked. That extra byte is not set, so the readers can't count on a terminator and must go
    // by the block's size.
    std::memcpy(::GlobalLock(block), in.bytes.data(), in.bytes.size());
    ::GlobalUnlock(block);
    QovStringArray files;
    // This reader and the two after it borrow the block. None of them may free it, because it is
    // used again and released at the end.
    QovGetDropFiles(static_cast<HDROP>(block), files);
    std::wstring text;
    QovGetGlobalUtf8Text(block, text);
    QovGetGlobalAnsiText(block, text);
    ::GlobalFree(block);
}

void RunXmlTarget(const Input& in) {
    // One document serves all runs, so LoadXML must also cope with what an earlier input left in
    // it.
    static CQovXMLDocument* document = new CQovXMLDocument;  // kept to the end: COM goes first
    // The feed and cache readers take files: any bytes at all, through the text decoder.
    if (in.fixedCase || in.Below(16) == 0) {
        static const std::wstring file = [] {
            wchar_t folder[MAX_PATH] = {};
            ::GetTempPathW(MAX_PATH, folder);
            return std::wstring(folder) + L"qov_fuzz_feed.xml";
        }();
        // CREATE_ALWAYS empties the file, so a shorter input leaves no rest of a longer one. The
        // handle allows no sharing and has to be closed before the readers open the file.
        HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) Fail("no temporary feed file");
        DWORD done = 0;
        const BOOL wrote = ::WriteFile(h, in.bytes.data(), static_cast<DWORD>(in.bytes.size()), &done, nullptr);
        ::CloseHandle(h);
        if (!wrote) Fail("temporary feed file not written");
        // The same list goes to both readers, so the second one starts with whatever the first put
        // there.
        QovAdList ads;
        QovParseAdsFeedFile(file, ads);
        QovLoadAdsCache(file, ads);
    }
    std::wstring pretty = in.text;
    QovXmlPrettyPrint(pretty);
    // Unpaired surrogates only make the platform's parser print complaints; they stay in the
    // pretty-printer's input above.
    std::wstring xmlText = CText(in.text);
    // Paired surrogates are replaced as well, so one character beyond U+FFFF turns into two
    // replacement characters. That keeps the test simple and the length unchanged.
    for (wchar_t& c : xmlText)
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    if (!document->LoadXML(xmlText)) return;
    CQovXMLNode ads, root, cached;
    QovAdList list;
    // Takes the feed form, where "Ads" is the root element itself.
    if (document->FindRootElement(L"Ads", ads)) QovParseAdsFeed(ads, list);
    const std::wstring rootName = QovGetXmlRootElementName(*document);
    // Takes the cache form, where "Ads" is a child of a root with some other name, as in
    // "<Section><Ads>". The name is read from the document first because it can be anything.
    if (!rootName.empty() && document->FindRootElement(rootName, root) && root.FindChildNode(L"Ads", cached))
        QovParseAdsFeed(cached, list);
    std::wstring xml;
    document->GetXML(xml, true);
    // The root node is still unset if no root was found above, so the count has to work on an
    // empty node too.
    root.GetDescendantCount();
    std::wstring text;
    document->GetNodeTextByPath(in.other, text);
}

}  // namespace

void AddExchangeTargets(std::vector<Target>& targets) {
    targets.push_back({"html tags", kTagSeeds, kTagTokens, RunTagTarget});
    targets.push_back({"html entities/buffers", kTagSeeds, kTagTokens, RunEntityTarget});
    targets.push_back({"html page text", kPageSeeds, kPageTokens, RunPageTarget});
    targets.push_back({"templates/page lists", kListSeeds, kListTokens, RunTemplateTarget});
    targets.push_back({"mime", kMimeSeeds, kMimeTokens, RunMimeTarget});
    targets.push_back({"cf_html/drop lists", kCfHtmlSeeds, kCfHtmlTokens, RunCfHtmlTarget});
    // The explicit 0 fills the run counter, which stands before the fixed inputs in Target.
    // Aggregate initialisation goes by position, so it can't be left out here.
    targets.push_back({"xml/ads feed", kXmlSeeds, kXmlTokens, RunXmlTarget, 0, kXmlFixed});
}

}  // namespace fuzz
