// The folder's document files: every value must come back exactly, and a file that is not whole and
// well-formed must be refused rather than half-read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/QovMd5.h"
#include "product/MorvekControls/sync/SyncDocumentFile.h"
#include "tests/support/test_util.h"

namespace {

SyncDocument SampleDocument() {
    SyncDocument doc;
    doc.guid = L"{0A1B2C3D-0000-4000-8000-00000000ABCD}";
    doc.title = L"Tabs\there, back\\slash, \\n not a break";
    doc.location = L"/My Tasks/Inbox/";
    doc.type = L"todolist";
    doc.body = L"<p>line one\r\nline two\nline three\r</p>=x";
    doc.params = {{L"Todo", L"Color=FFEE00/Opacity=80"}, {L"default", L"1"}};
    QOVTODOITEMDATA parent;
    parent.text = L"Parent\twith tab";
    parent.priority = 4;
    parent.completion = 2;
    parent.links = {L"{A}", L"{B}"};
    parent.created = 46000.123456789012;
    parent.modified = -1.5;
    parent.completed = 0;
    parent.orderKey = -42;
    QOVTODOITEMDATA child;
    child.text = L"Child";
    child.blank = TRUE;
    QOVTODOITEMDATA grandChild;
    grandChild.text = L"Grand child = deep";
    child.children.push_back(grandChild);
    parent.children.push_back(child);
    QOVTODOITEMDATA second;
    second.text = L"Second top";
    second.orderKey = 0x7FFFFFFFFFFFFFFFLL;
    doc.todoItems = {parent, second};
    SyncSortParams(doc);
    return doc;
}

TEST(SyncFormat, DocumentRoundTripsThroughTheFile) {
    qtest::ScratchDir dir(L"syncfmt");
    SyncDocument doc = SampleDocument();
    doc.guid = SyncNormalizeGuid(doc.guid);
    const std::wstring path = dir / SyncFileNameOf(doc.guid);
    EXPECT_EQ(L"0a1b2c3d-0000-4000-8000-00000000abcd.qovsync", SyncFileNameOf(doc.guid));
    EXPECT_EQ(doc.guid, SyncGuidOfFileName(SyncFileNameOf(doc.guid)));
    ASSERT_TRUE(SyncWriteDocumentFile(path, doc));
    EXPECT_EQ("\xFF\xFE", qtest::ReadBytes(path).substr(0, 2));

    SyncDocument back;
    ASSERT_TRUE(SyncReadDocumentFile(path, doc.guid, back));
    EXPECT_EQ(SyncFormatDocument(doc), SyncFormatDocument(back));
    EXPECT_EQ(SyncDocumentHash(doc), SyncDocumentHash(back));
    ASSERT_EQ(2u, back.todoItems.size());
    ASSERT_EQ(1u, back.todoItems[0].children.size());
    ASSERT_EQ(1u, back.todoItems[0].children[0].children.size());
    EXPECT_EQ(L"Grand child = deep", back.todoItems[0].children[0].children[0].text);
    EXPECT_EQ(doc.body, back.body);
    EXPECT_EQ(-1.5, static_cast<DATE>(back.todoItems[0].modified));
    EXPECT_EQ(-42, back.todoItems[0].orderKey);
    EXPECT_EQ(L"default", back.params[0].first);  // sorted without case

    // Locations are one folder whatever their case; anything else is another version.
    SyncDocument other = doc;
    other.location = L"/MY TASKS/inbox/";
    EXPECT_EQ(SyncDocumentHash(doc), SyncDocumentHash(other));
    other.title += L".";
    EXPECT_NE(SyncDocumentHash(doc), SyncDocumentHash(other));

    // Another GUID's name on the file: refused, the file does not describe that document.
    std::wstring reason;
    EXPECT_FALSE(SyncReadDocumentFile(path, L"{0A1B2C3D-0000-4000-8000-00000000ABCE}", back, &reason));
    EXPECT_EQ(L"holds another document", reason);
}

// U+0000 and the escape character around it, in every kind of value: each comes back unit for unit,
// or the next run would take its own list, read back, for a change made elsewhere.
TEST(SyncFormat, EveryUnitOfEveryValueRoundTrips) {
    std::wstring everyUnit;
    for (unsigned unit = 0; unit <= 0xFFFF; ++unit) everyUnit.push_back(static_cast<wchar_t>(unit));
    const struct {
        const char* name;
        std::wstring text;
    } cases[] = {
        {"U+0000 first", std::wstring(L"\0first", 6)},
        {"U+0000 inside", std::wstring(L"in\0side", 7)},
        {"U+0000 last", std::wstring(L"last\0", 5)},
        {"U+0000 alone", std::wstring(L"\0", 1)},
        {"two U+0000", std::wstring(L"\0\0", 2)},
        {"backslash, U+0000", std::wstring(L"\\\0", 2)},
        {"U+0000, backslash", std::wstring(L"\0\\", 2)},
        {"backslash and digit zero", L"\\0"},
        {"backslashes around a zero", L"\\\\0\\"},
        {"what the writer escaped already", L"tab\tcr\rlf\ncrlf\r\nback\\slash"},
        {"every UTF-16 unit", everyUnit},
    };
    qtest::ScratchDir dir(L"syncunits");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyncDocument doc = SampleDocument();
        doc.guid = SyncNormalizeGuid(doc.guid);
        doc.title = c.text;
        doc.location = L"/My Tasks/" + c.text + L"/";
        doc.body = c.text;
        doc.params = {{L"n" + c.text, c.text}};
        doc.todoItems[0].text = c.text;
        doc.todoItems[0].children[0].text = c.text + c.text;
        const std::wstring path = dir / SyncFileNameOf(doc.guid);
        ASSERT_TRUE(SyncWriteDocumentFile(path, doc));
        SyncDocument back;
        ASSERT_TRUE(SyncReadDocumentFile(path, doc.guid, back));
        EXPECT_TRUE(back.title == doc.title);  // not printed: some hold every unit
        EXPECT_TRUE(back.location == doc.location);
        EXPECT_TRUE(back.body == doc.body);
        EXPECT_TRUE(back.params == doc.params);
        EXPECT_TRUE(QovSameTodoItems(doc.todoItems, back.todoItems));
        EXPECT_EQ(SyncDocumentHash(doc), SyncDocumentHash(back));
    }
}

// A file as the writer wrote it before U+0000 had an escape: its backslash escapes and its raw U+0000
// (which the text reader drops) read as they always did, and the writer gives the same text back.
TEST(SyncFormat, AFileWrittenBeforeReadsAsItAlwaysDid) {
    const std::wstring guid = L"{5e1f0c2a-3b4d-4e6f-8a9b-0c1d2e3f4a5b}";
    const std::wstring path = qtest::FixturePath(L"sync\\" + SyncFileNameOf(guid));
    SyncDocument doc;
    ASSERT_TRUE(SyncReadDocumentFile(path, guid, doc));
    EXPECT_EQ(L"Back\\slash, \\0 and \\t as typed, tab\there, nuldropped", doc.title);
    EXPECT_EQ(L"<p>one\r\ntwo\nthree\r</p>", doc.body);
    EXPECT_EQ(L"ends in a backslash\\", doc.params.at(0).second);
    ASSERT_EQ(1u, doc.todoItems.size());
    EXPECT_EQ(L"Parent \\n not a break", doc.todoItems[0].text);
    ASSERT_EQ(1u, doc.todoItems[0].children.size());
    EXPECT_EQ(L"Child", doc.todoItems[0].children[0].text);

    const std::string bytes = qtest::ReadBytes(path);
    std::wstring written(reinterpret_cast<const wchar_t*>(bytes.data()) + 1, bytes.size() / 2 - 1);
    ASSERT_NE(std::wstring::npos, written.find(L'\0')) << "the fixture lost its raw U+0000";
    written.erase(std::remove(written.begin(), written.end(), L'\0'), written.end());
    EXPECT_EQ(written, SyncFormatDocument(doc));
}

// A file says where it ends and that all before its end is there: one changed as well as one cut
// short is refused, however the damage came about, and a whole one reads as the document it holds,
// known by the same hash as when it had no end line.
TEST(SyncFormat, AFileIsTakenOnlyWhenItReachesItsEndUnchanged) {
    SyncDocument doc = SampleDocument();
    doc.guid = SyncNormalizeGuid(doc.guid);
    const std::wstring whole = SyncFormatDocumentFile(doc);
    ASSERT_EQ(0u, whole.rfind(L"QovSyncDocument 2\r\n", 0));
    const size_t endLine = whole.rfind(L"\r\nEnd=");
    ASSERT_EQ(whole.size() - 38, endLine);
    const size_t title = whole.find(L"Title=") + 6;
    const size_t lastTodo = whole.rfind(L"\r\nTodo=");
    const wchar_t kChanged[] = L"incomplete or changed: it does not match its end line";
    const wchar_t kCut[] = L"incomplete: it ends before its end line";
    auto changed = [&](size_t at, wchar_t unit) {
        std::wstring text = whole;
        text[at] = unit;
        return text;
    };
    const struct {
        const char* name;
        std::wstring text;
        const wchar_t* reason;  // nullptr: taken
    } cases[] = {
        {"whole", whole, nullptr},
        {"with a final line break", whole + L"\r\n", nullptr},
        {"a unit of a value changed in place", changed(title, L'X'), kChanged},
        {"a line lost", whole.substr(0, lastTodo) + whole.substr(endLine), kChanged},
        {"a checksum digit changed", changed(whole.size() - 1, whole.back() == L'0' ? L'1' : L'0'), kChanged},
        {"a line after its end", whole + L"\r\nTodo=0", kCut},
        {"no end line", whole.substr(0, endLine), kCut},
        {"inside its header", whole.substr(0, 9), kCut},
    };
    for (const auto& c : cases) {
        SyncDocument back;
        std::wstring reason;
        EXPECT_EQ(c.reason == nullptr, SyncParseDocument(c.text, back, &reason)) << c.name;
        if (c.reason) EXPECT_EQ(c.reason, reason) << c.name;
        else EXPECT_EQ(SyncDocumentHash(doc), SyncDocumentHash(back)) << c.name;
    }
    EXPECT_EQ(SyncDocumentHash(doc), [&] {
        SyncDocument back;
        EXPECT_TRUE(SyncParseDocument(SyncFormatDocument(doc), back));
        return SyncDocumentHash(back);
    }()) << "the text without the end line is known by the same hash";

    // Written in place with a block not filled yet: the reader drops the zeros, the end line tells.
    qtest::ScratchDir dir(L"syncend");
    const std::wstring path = dir / SyncFileNameOf(doc.guid);
    std::string bytes = qtest::Utf16Bytes(whole, true);
    std::fill(bytes.begin() + 2 + 2 * static_cast<std::ptrdiff_t>(title),
              bytes.begin() + 2 + 2 * static_cast<std::ptrdiff_t>(lastTodo), '\0');
    ASSERT_TRUE(qtest::WriteBytes(path, bytes));
    SyncDocument back;
    std::wstring reason;
    EXPECT_FALSE(SyncReadDocumentFile(path, doc.guid, back, &reason));
    EXPECT_EQ(kChanged, reason);
}

// The versions a file was built on are said by a line of its own, inside its end line's checksum and
// outside the hash it is known by; a file without the line says nothing of them.
TEST(SyncFormat, AFileNamesTheVersionsItWasBuiltOnApartFromItsHash) {
    SyncDocument doc = SampleDocument();
    doc.guid = SyncNormalizeGuid(doc.guid);
    const std::wstring h1(32, L'a'), h2 = L"0123456789abcdef0123456789abcdef";
    SyncDocument named = doc;
    named.namesAncestors = true;
    named.ancestors = {h1, h2};
    const std::wstring text = SyncFormatDocumentFile(named);
    EXPECT_NE(std::wstring::npos, text.find(L"\r\nAncestors=" + h1 + L"\t" + h2 + L"\r\nEnd="));
    SyncDocument back;
    ASSERT_TRUE(SyncParseDocument(text, back));
    EXPECT_TRUE(back.namesAncestors);
    EXPECT_EQ(named.ancestors, back.ancestors);
    EXPECT_EQ(SyncDocumentHash(doc), SyncDocumentHash(back));
    EXPECT_EQ(SyncFormatDocument(doc), SyncFormatDocument(back));
    named.ancestors.clear();
    ASSERT_TRUE(SyncParseDocument(SyncFormatDocumentFile(named), back));
    EXPECT_TRUE(back.namesAncestors && back.ancestors.empty()) << "a writer that knew of none";
    ASSERT_TRUE(SyncParseDocument(SyncFormatDocumentFile(doc), back));
    EXPECT_FALSE(back.namesAncestors) << "a file without the line";
    EXPECT_EQ(SyncDocumentHash(doc), SyncVersionOf(back)) << "known by its content, as before names";

    // A name says what the version was built on: the same content on other versions is another one.
    named.ancestors = {h1};
    named.version = SyncNewVersion(named);
    ASSERT_TRUE(SyncParseDocument(SyncFormatDocumentFile(named), back));
    EXPECT_EQ(named.version, SyncVersionOf(back));
    EXPECT_EQ(SyncDocumentHash(doc), SyncDocumentHash(back)) << "the name is no part of the content";
    SyncDocument later = named;
    later.ancestors = {h2, h1};
    EXPECT_NE(SyncNewVersion(named), SyncNewVersion(later));
    EXPECT_NE(SyncNewVersion(named), SyncNewVersion(named)) << "the same change written twice, on two bases";
    EXPECT_NE(SyncDocumentHash(doc), SyncNewVersion(named));

    // Lines inside a whole file with its end line, which only such a file may carry.
    auto ended = [](const std::wstring& lines) {
        const std::wstring text = L"QovSyncDocument 2\r\nGUID={0a1b2c3d-0000-4000-8000-00000000abcd}\r\n" + lines;
        return text + L"\r\nEnd=" + QovGetMD5HexText(text.data(), text.size() * sizeof(wchar_t));
    };
    const std::wstring fields = L"Title=t\r\nLocation=/A/\r\nType=\r\nBody=\r\n";
    std::wstring most;
    for (size_t i = 0; i < kSyncMaxAncestors; ++i) most += (i ? L"\t" : L"") + h1;
    const struct {
        const char* name;
        std::wstring text;
        bool taken;
    } cases[] = {
        {"as many as may be named", ended(fields + L"Ancestors=" + most), true},
        {"one more", ended(fields + L"Ancestors=" + most + L"\t" + h2), false},
        {"the line twice", ended(fields + L"Ancestors=" + h1 + L"\r\nAncestors=" + h2), false},
        {"a hash in capitals", ended(fields + L"Ancestors=" + std::wstring(32, L'A')), false},
        {"a hash cut short", ended(fields + L"Ancestors=" + h1.substr(1)), false},
        {"an empty name between two", ended(fields + L"Ancestors=" + h1 + L"\t\t" + h2), false},
        {"on a tombstone", ended(L"Deleted=1\r\nAncestors=" + h1), false},
        {"in a file of the first version",
         L"QovSyncDocument 1\r\nGUID={0a1b2c3d-0000-4000-8000-00000000abcd}\r\n" + fields + L"Ancestors=" + h1, false},
        {"a version's name after them", ended(fields + L"Ancestors=" + h1 + L"\r\nVersion=" + h2), true},
        {"a version's name without them", ended(fields + L"Version=" + h2), false},
        {"a version's name before them", ended(fields + L"Version=" + h2 + L"\r\nAncestors=" + h1), false},
        {"a version's name twice", ended(fields + L"Ancestors=\r\nVersion=" + h2 + L"\r\nVersion=" + h2), false},
        {"a version's name cut short", ended(fields + L"Ancestors=\r\nVersion=" + h2.substr(1)), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.taken, SyncParseDocument(c.text, back)) << c.name;
    std::wstring reason;
    EXPECT_FALSE(SyncParseDocument(cases[1].text, back, &reason));
    EXPECT_EQ(L"more than 1000 earlier versions named", reason);
}

TEST(SyncFormat, TombstoneRoundTrips) {
    SyncDocument tomb;
    tomb.guid = L"{0a1b2c3d-0000-4000-8000-00000000abcd}";
    tomb.deleted = true;
    SyncDocument back;
    ASSERT_TRUE(SyncParseDocument(SyncFormatDocument(tomb), back));
    EXPECT_TRUE(back.deleted);
    EXPECT_EQ(tomb.guid, back.guid);
}

TEST(SyncFormat, MalformedTextsAreRefused) {
    const std::wstring head = L"QovSyncDocument 1\r\nGUID={0a1b2c3d-0000-4000-8000-00000000abcd}\r\n";
    const std::wstring fields = L"Title=t\r\nLocation=/A/\r\nType=\r\nBody=\r\n";
    // Everything after the depth: text, priority, completion, links, blank, three dates, order key.
    const std::wstring todo =
        L"\ttask\t0\t0\t\t0\t0000000000000000\t0000000000000000\t0000000000000000\t0000000000000000";
    ASSERT_TRUE([&] {
        SyncDocument d;
        return SyncParseDocument(head + fields + L"Todo=0" + todo + L"\r\nTodo=1" + todo, d);
    }());
    const std::wstring bad[] = {
        L"",
        L"garbage \x1234 bytes",
        L"QovSyncDocument 2\r\nGUID={0a1b2c3d-0000-4000-8000-00000000abcd}\r\n" + fields,
        head,                                           // no fields
        head + L"Title=t\r\nLocation=/A/\r\nType=\r\n",  // no body
        head + fields + L"Title=again",                 // a field twice
        head + fields + L"Colour=red",                  // unknown field
        head + fields + L"no equals sign",
        head + L"Title=bad \\q escape\r\nLocation=/A/\r\nType=\r\nBody=",
        head + fields + L"Todo=1" + todo,                            // a sub-item without parent
        head + fields + L"Todo=0\tonly three\t1",                    // too few fields
        head + fields + L"Todo=0" + todo.substr(0, todo.size() - 1),  // short date
        head + fields + L"Param=\tvalue",                            // empty name
        head + L"Deleted=1\r\nTitle=t",                              // tombstone with content
        L"QovSyncDocument 1\r\nGUID=not-a-guid\r\n" + fields,
    };
    for (const auto& text : bad) {
        SyncDocument d;
        EXPECT_FALSE(SyncParseDocument(text, d)) << std::string(text.begin(), text.end());
    }
}

// Anyone can put a file in the folder: nesting, counts and size are bounded, and what lies beyond is
// refused whole (with the reason), never half-read or taken down the stack.
TEST(SyncFormat, FilesBeyondTheBoundsAreRefused) {
    const std::wstring head =
        L"QovSyncDocument 1\r\nGUID={0a1b2c3d-0000-4000-8000-00000000abcd}\r\nTitle=t\r\nLocation=/A/\r\nType=\r\nBody=";
    const std::wstring task =
        L"\ttask\t0\t0\t\t0\t0000000000000000\t0000000000000000\t0000000000000000\t0000000000000000";
    auto nested = [&](size_t levels) {
        std::wstring text = head;
        for (size_t depth = 0; depth < levels; ++depth) text += L"\r\nTodo=" + std::to_wstring(depth) + task;
        return text;
    };
    auto flat = [&](size_t count, const std::wstring& line) {
        std::wstring text = head;
        for (size_t i = 0; i < count; ++i) text += line;
        return text;
    };
    const struct {
        const char* name;
        std::wstring text;
        const wchar_t* reason;  // nullptr: accepted
    } cases[] = {
        {"deepest tree", nested(MORVEK_TODO_MAX_LEVELS), nullptr},
        {"one level deeper", nested(MORVEK_TODO_MAX_LEVELS + 1), L"tasks nested deeper than 10000 levels"},
        {"20000 levels", nested(20000), L"tasks nested deeper than 10000 levels"},
        {"most tasks", flat(kSyncMaxTodoItems, L"\r\nTodo=0" + task), nullptr},
        {"one task more", flat(kSyncMaxTodoItems + 1, L"\r\nTodo=0" + task), L"more than 100000 tasks"},
        {"one parameter more", flat(kSyncMaxParams + 1, L"\r\nParam=p\tv"), L"more than 10000 parameters"},
        {"malformed", head + L"\r\nColour=red", L"not a document file"},
    };
    for (const auto& c : cases) {
        SyncDocument doc;
        std::wstring reason;
        const bool ok = SyncParseDocument(c.text, doc, &reason);
        EXPECT_EQ(c.reason == nullptr, ok) << c.name;
        if (c.reason) {
            EXPECT_EQ(c.reason, reason) << c.name;
            EXPECT_TRUE(doc.todoItems.empty() && doc.params.empty() && doc.guid.empty()) << c.name;
        }
    }
    // The deepest tree goes back out exactly as it came in.
    SyncDocument deep;
    ASSERT_TRUE(SyncParseDocument(nested(MORVEK_TODO_MAX_LEVELS), deep));
    EXPECT_EQ(nested(MORVEK_TODO_MAX_LEVELS), SyncFormatDocument(deep));

    // A file too large is refused before it is read.
    qtest::ScratchDir dir(L"syncbig");
    const std::wstring guid = L"{0a1b2c3d-0000-4000-8000-00000000abcd}";
    const std::wstring path = dir / SyncFileNameOf(guid);
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(kSyncMaxFileBytes) + 2;
    EXPECT_TRUE(::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file));
    ::CloseHandle(file);
    SyncDocument doc;
    std::wstring reason;
    EXPECT_FALSE(SyncReadDocumentFile(path, guid, doc, &reason));
    EXPECT_EQ(L"larger than 64 MB", reason);
}

TEST(SyncFormat, OnlyGuidFileNamesCount) {
    EXPECT_EQ(L"", SyncGuidOfFileName(L"notes.txt"));
    EXPECT_EQ(L"", SyncGuidOfFileName(L"0a1b2c3d-0000-4000-8000-00000000abcd.qovsync.1f-2.tmp"));
    EXPECT_EQ(L"", SyncGuidOfFileName(L"zz1b2c3d-0000-4000-8000-00000000abcd.qovsync"));
    EXPECT_EQ(L"{0a1b2c3d-0000-4000-8000-00000000abcd}",
              SyncGuidOfFileName(L"0A1B2C3D-0000-4000-8000-00000000ABCD.QOVSYNC"));
}

}  // namespace
