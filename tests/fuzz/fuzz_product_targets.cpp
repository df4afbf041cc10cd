// The product libraries' readers of files from outside under the fuzz driver: ZIP archives and raw
// DEFLATE data, rich text and HTML pages of the tools library, and the sync folder's document files.
#include <windows.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "product/MorvekControls/sync/SyncDocumentFile.h"
#include "product/QovTools/impl/QovToolsHtml.h"
#include "product/QovTools/impl/QovToolsRtf.h"
#include "product/QovTools/impl/QovToolsZip.h"
#include "tests/fuzz/fuzz.h"

namespace fuzz {

namespace {

// The larger of the two output limits RunZipTarget chooses from.
constexpr size_t kInflateLimit = 1024 * 1024;

std::string RawDeflate(const std::string& data) {
    z_stream s{};
    // Negative window bits make zlib write bare DEFLATE blocks without its header and checksum,
    // which is the form a ZIP entry holds. A failed setup gives an empty string.
    if (::deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // The worst-case size for the settings above, so that one Z_FINISH call has room to end the
    // stream.
    std::string out(::deflateBound(&s, static_cast<uLong>(data.size())), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    ::deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    ::deflateEnd(&s);
    return out;
}

// Low byte first: 0x0800 becomes 00 08. Bits above the sixteenth are dropped.
void Le16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
// Low half first, so 0x04034b50 comes out as 50 4b 03 04, which begins with the letters PK.
void Le32(std::string& s, uint32_t v) {
    Le16(s, v & 0xFFFF);
    Le16(s, v >> 16);
}

// A one-entry archive as other programs write it.
std::string OneEntryZip(const std::string& name, const std::string& data, bool deflate) {
    const std::string packed = deflate ? RawDeflate(data) : data;
    // Taken over the unpacked data even when the entry is deflated, as the format wants it; both
    // headers carry the same value.
    const uint32_t crc = QovToolsCrc32(data.data(), data.size());
    std::string zip, central;
    Le32(zip, 0x04034b50);
    Le16(zip, 20);
    Le16(zip, 0x0800);
    Le16(zip, deflate ? 8 : 0);
    Le16(zip, 0);
    // A DOS date with day 1 and month 1 (1 + (1 << 5)) and year 0, meaning 1 January 1980.
    Le16(zip, 0x21);
    Le32(zip, crc);
    Le32(zip, static_cast<uint32_t>(packed.size()));
    Le32(zip, static_cast<uint32_t>(data.size()));
    Le16(zip, static_cast<unsigned>(name.size()));
    Le16(zip, 0);
    // The extra-field length just written is 0, so the packed data must follow the name directly.
    zip += name + packed;
    // The central record repeats the local header's method, CRC and sizes. It is built apart
    // because the end record needs its length.
    Le32(central, 0x02014b50);
    Le16(central, 20);
    Le16(central, 20);
    Le16(central, 0x0800);
    Le16(central, deflate ? 8 : 0);
    Le16(central, 0);
    Le16(central, 0x21);
    Le32(central, crc);
    Le32(central, static_cast<uint32_t>(packed.size()));
    Le32(central, static_cast<uint32_t>(data.size()));
    Le16(central, static_cast<unsigned>(name.size()));
    for (int i = 0; i < 4; ++i) Le16(central, 0);
    Le32(central, 0);
    // The offset of the local header: 0, since the only entry opens the archive.
    Le32(central, 0);
    central += name;
    // Must be read before the directory is appended, while the size is still the place where the
    // directory starts.
    const uint32_t offset = static_cast<uint32_t>(zip.size());
    zip += central;
    Le32(zip, 0x06054b50);
    Le16(zip, 0);
    Le16(zip, 0);
    Le16(zip, 1);
    Le16(zip, 1);
    Le32(zip, static_cast<uint32_t>(central.size()));
    Le32(zip, offset);
    Le16(zip, 0);
    return zip;
}

// Archives and bare DEFLATE streams together, because RunZipTarget gives the same bytes to both
// readers. One entry name climbs out of its folder, to reach the name check, and 5000 equal
// letters make a short stream that unpacks far beyond the small limits.
std::vector<std::string> ZipSeeds() {
    const std::string page = "<html><body><img src=\"img/a.png\">hello hello hello</body></html>";
    return {OneEntryZip("page.htm", page, true), OneEntryZip("img/a.png", "\x89PNG", false),
            OneEntryZip("dir/", "", false), OneEntryZip("../up.txt", "x", true), RawDeflate(std::string(5000, 'a')),
            RawDeflate(page)};
}
// Strings with zero bytes carry an explicit length; without it they would end at the first zero.
const std::vector<std::string> kZipTokens = {
    "PK\x03\x04", "PK\x01\x02", "PK\x05\x06", std::string("\xFF\xFF\xFF\xFF", 4), std::string("\0\0\0\0", 4),
    std::string("\x08\x00", 2), std::string("\x01\x00", 2), "../", "C:", std::string("\x03\x00", 2),
    std::string("\x01\x00\x00\xFF\xFF", 5)};

const std::vector<std::string> kRtfSeeds = {
    "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 plain {\\b bold \\i both}\\par next\\line x\\tab y}",
    "{\\rtf1 \\u8364?\\uc2\\u233 ab\\'e9 {\\*\\generator w;}{\\pict 0123}}",
    "{\\rtf1\\ansicpg932 \\'82\\'a0\\par}", "{\\rtf1 {\\header h}{\\object o}\\ul u\\ulnone}"};
// Mostly fragments that break structure: lone braces, control words cut short, a \bin length
// beyond any seed, and a number too large for 32 bits.
const std::vector<std::string> kRtfTokens = {"{", "}", "\\", "\\par", "\\line", "\\tab", "\\b", "\\b0", "\\i",
                                             "\\ul", "\\u", "\\u-1", "\\uc9", "\\'", "\\'ff", "\\ansicpg", "\\*",
                                             "{\\fonttbl", "{\\pict", "\\bin99999 ", "-", "9999999999", "?"};

// Shapes that mislead a tag scanner: a bare "<" inside a script, a table within a table, attribute
// values quoted both ways or not at all, and a tag inside a comment.
const std::vector<std::string> kPageSeeds = {
    "<html><head><title>T &amp; t</title><style>p{}</style><script>if(a<b)x()</script></head>"
    "<body background='bg.png'><p>One<br>two</p><a href='rel/x.htm'>link</a><pre> a  b </pre></body></html>",
    "<table><tr><td>a</td><td>b<table><tr><td>in</td></tr></table></td></tr><tr><td>c</td></tr></table>",
    "<img src=a.png><img src='http://x/b.png'><link href=\"s.css\"><input src=#i><script src=/r.js></script>",
    "<!-- <a href=x> --><!DOCTYPE html><?pi x?><p>&#65;&#x42;&nosuch;&lt;&gt;"};
const std::vector<std::string> kPageTokens = {"<", ">", "</", "/>", "<a href=", "<img src=", "<td>", "<tr>",
                                              "<table>", "</table>", "<pre>", "</pre>", "<script>", "</script>",
                                              "<style>", "<!--", "-->", "&amp;", "&#", "&#x", ";", "'", "\"",
                                              "<title>", "</title>", "<body", "</body>", "<br>", "<p>"};

// A full document, a deletion with little more than its GUID, and a version 2 deletion closed by
// an End= line. The Body holds a backslash and the letter t, not a tab.
const std::vector<std::string> kSyncSeeds = {
    "QovSyncDocument 1\r\nGUID={6f1d2c3b-aaaa-4bbb-8ccc-0123456789ab}\r\nTitle=Groceries\r\n"
    "Location=/My Tasks/Inbox/\r\nType=todolist\r\nBody=<p>x\\ty</p>\r\nParam=Todo\tColor=FFEE00\r\n"
    "Todo=0\tmilk\t1\t2\t\t0\t40e6a00000000000\t40e6a00000000000\t0000000000000000\t0000000000000007\r\n"
    "Todo=1\toat\t0\t4\t{11111111-2222-3333-4444-555555555555}\t0\t40e6a00000000000\t40e6a00000000000\t"
    "0000000000000000\t0000000000000008",
    "QovSyncDocument 1\r\nGUID={6f1d2c3b-aaaa-4bbb-8ccc-0123456789ab}\r\nDeleted=1",
    "QovSyncDocument 2\r\nGUID={6f1d2c3b-aaaa-4bbb-8ccc-0123456789ab}\r\nDeleted=1\r\n"
    "End=a825a23c295a59a5f312ca991cedb6a0"};
// "\t" is a real tab, while "\\t" is the two-character escape; both are here so that mutations can
// swap one for the other.
const std::vector<std::string> kSyncTokens = {"\r\n", "\t", "QovSyncDocument 1", "QovSyncDocument 2", "End=",
                                              "GUID=", "Deleted=1", "Title=", "Location=", "Type=", "Body=",
                                              "Param=", "Todo=", "Todo=0\t", "Todo=1\t", "Todo=9\t", "\\t", "\\n",
                                              "\\\\", "\\", "ffffffffffffffff", "7ff8000000000000", "{", "}",
                                              "Ancestors="};

void RunZipTarget(const Input& in) {
    std::vector<QovToolsZipEntry> entries;
    std::wstring error;
    // Damaged input may be refused, but the refusal has to come with a message; an accepted
    // archive is held to the name and size rules.
    if (QovToolsReadZip(in.bytes, entries, error)) {
        unsigned long long total = 0;
        for (const QovToolsZipEntry& entry : entries) {
            if (!QovToolsIsSafeZipName(entry.name)) Fail("an unsafe entry name was taken");
            total += entry.data.size();
        }
        if (total > QOVTOOLS_ZIP_MAX_SIZE) Fail("an archive unpacked past the bound");
    } else if (error.empty()) {
        Fail("an archive refused without a reason");
    }
    std::string out;
    // A limit from the small range makes the decoder stop in mid-stream even on short seeds.
    const size_t limit = in.Below(2) ? kInflateLimit : in.Below(64);
    // The result is ignored because broken data may rightly fail; the limit has to hold for
    // whatever was written to out either way.
    QovToolsInflate(reinterpret_cast<const unsigned char*>(Arena(0).Bytes(in.bytes, false)), in.bytes.size(), out,
                    limit);
    if (out.size() > limit) Fail("inflated past its limit");
}

// Only the verdict is compared: both readers must agree on whether the input is rich text. What
// they extract is not checked.
void RunRtfTarget(const Input& in) {
    std::wstring text, body;
    const bool isRtf = QovToolsRtfToText(in.text, text);
    if (QovToolsRtfToHtmlBody(in.text, body) != isRtf) Fail("text and page readers disagree on rich text");
}

void RunPageTarget(const Input& in) {
    const std::vector<QovToolsHtmlTag> tags = QovToolsScanTags(in.text);
    size_t last = 0;
    for (const QovToolsHtmlTag& tag : tags) {
        // Tags must be in order, not empty, and must not overlap. After a tag ending at 6 the next
        // may start at 6 but not at 5. The substr call below relies on these bounds.
        if (tag.start < last || tag.end <= tag.start || tag.end > in.text.size()) Fail("a tag outside its page");
        last = tag.end;
        std::wstring value;
        // Falls back to href when the input brings no second text, so a common attribute is still
        // looked up.
        QovToolsGetTagAttribute(in.text.substr(tag.start, tag.end - tag.start), in.other.empty() ? L"href" : in.other,
                                value);
    }
    // From here on results are dropped; these calls only have to survive the page.
    QovToolsHtmlToText(in.text);
    QovToolsGetHtmlBody(in.text);
    QovToolsGetHtmlTitle(in.text);
    QovToolsDecodeEntities(in.text);
    QovToolsGetLinks(in.text, in.Below(2) ? L"http://example.org/a/" : L"");
    QovToolsGetTableCells(in.text);
    QovToolsGetImageSources(in.text);
    QovToolsGetLocalReferences(in.text);
    QovToolsSetTagAttribute(in.text, L"src", in.other);
}

// A refused file ends the run. An accepted one is written by both formatters, and each text must
// parse again to a document with the same hash.
void RunSyncFileTarget(const Input& in) {
    SyncDocument doc;
    std::wstring reason;
    if (!SyncParseDocument(in.text, doc, &reason)) return;
    // What was taken writes back to a file that reads as the same document.
    SyncDocument again;
    for (const std::wstring& text : {SyncFormatDocument(doc), SyncFormatDocumentFile(doc)}) {
        if (!SyncParseDocument(text, again, &reason)) Fail("a document read does not read back");
        if (SyncDocumentHash(again) != SyncDocumentHash(doc)) Fail("a document read back differs");
    }
}

}  // namespace

// Call this after static initialisation: apart from the ZIP seeds, which are built here, the lists
// are namespace-scope vectors that are filled then.
void AddProductTargets(std::vector<Target>& targets) {
    targets.push_back({"zip archive", ZipSeeds(), kZipTokens, RunZipTarget});
    targets.push_back({"rich text", kRtfSeeds, kRtfTokens, RunRtfTarget});
    targets.push_back({"html to text", kPageSeeds, kPageTokens, RunPageTarget});
    targets.push_back({"sync document file", kSyncSeeds, kSyncTokens, RunSyncFileTarget});
}

}  // namespace fuzz
