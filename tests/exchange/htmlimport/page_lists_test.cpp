/*
 * Checks the text form of two lists, one of addresses with file names and one of frames. A list is
 * written as one section with a count, followed by keys that start with the entry's index, and is
 * read back from the same form. The tests compare the exact text written, then feed damaged or odd
 * text to the reader. Duplicate removal and lookup by address are tested on lists in memory.
 */
#include "exchange/QovPageLists.h"

#include <gtest/gtest.h>

namespace {

QovUrlAndFileList Pairs(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> items) {
    QovUrlAndFileList list;
    for (const auto& item : items) list.push_back({item.first, item.second});
    return list;
}

// Flattens a list into one string, so a single comparison covers order, number and content. An
// entry without a file name shows as "a=;".
std::wstring Urls(const QovUrlAndFileList& list) {
    std::wstring out;
    for (const auto& e : list) out += e.URL + L"=" + e.FileName + L";";
    return out;
}

}  // namespace

TEST(PageLists, UrlAndFileRoundTrip) {
    std::wstring text;
    EXPECT_TRUE(QovWriteUrlAndFileList({}, text));
    // An empty list still writes its section and a count of 0, and no line end follows the last
    // line.
    EXPECT_EQ(text, L"[URLAndFile]\nCount=0");

    // The percent signs must come through unchanged; passing the values through a format string
    // could alter them.
    const QovUrlAndFileList list = Pairs({{L"http://a/x.png", L"x.png"}, {L"http://a/%1.css", L"s%2.css"}});
    EXPECT_TRUE(QovWriteUrlAndFileList(list, text));
    EXPECT_EQ(text, L"[URLAndFile]\nCount=2\n0_URL=http://a/x.png\n0_FileName=x.png\n1_URL=http://a/%1.css\n"
                    L"1_FileName=s%2.css");
    // Reading replaces what the list held before, so the stale entry has to vanish.
    QovUrlAndFileList read = Pairs({{L"stale", L"entry"}});
    EXPECT_TRUE(QovReadUrlAndFileList(read, text));
    EXPECT_EQ(Urls(read), Urls(list));
}

TEST(PageLists, ReadingTakesWhatTheTextHolds) {
    // The count decides how many entries come back, and keys that are missing leave empty fields.
    // Section and key names ignore case, the first of two equal keys wins, and the next section
    // ends the search. The huge count shrinks to three because the section holds three lines, its
    // Count line included.
    struct Case {
        const wchar_t* text;
        const wchar_t* entries;
    } cases[] = {
        {L"[Other]\nCount=3", L""},
        {L"[URLAndFile]\nCount=2\n0_URL=a", L"a=;=;"},
        {L"[urlandfile]\r\ncount=1\r\n0_url=A\r\n0_FILENAME=f", L"A=f;"},
        {L"[URLAndFile]\nCount=-4\n0_URL=a", L""},
        {L"[URLAndFile]\nCount=x\n0_URL=a", L""},
        // A count no file backs is capped by the lines the section holds.
        {L"[URLAndFile]\nCount=2000000000\n0_URL=a\n1_URL=b", L"a=;b=;=;"},
        {L"[URLAndFile]\nCount=2\n0_URL=a\n0_URL=later\n[Next]\n1_URL=b", L"a=;=;"},
    };
    for (const auto& c : cases) {
        QovUrlAndFileList list;
        // Even a text without the section counts as read; it just gives no entries.
        EXPECT_TRUE(QovReadUrlAndFileList(list, c.text));
        EXPECT_EQ(Urls(list), c.entries) << c.text;
    }
    QovFrameList frames;
    // The section has two lines, Count and one address, so the cap gives two frames, the second of
    // them empty.
    EXPECT_TRUE(QovReadFrameList(frames, L"[Frames]\nCount=999999999\n0_FrameURL=u"));
    EXPECT_EQ(frames.size(), 2u);
}

TEST(PageLists, DuplicatesAndLookups) {
    QovUrlAndFileList list = Pairs({{L"a", L"1"}, {L"b", L"2"}, {L"a", L"3"}});
    QovRemoveDuplicateUrls(list);
    // The last entry of an address survives in its own place: a=1 goes, and a=3 stays behind b=2.
    EXPECT_EQ(Urls(list), L"b=2;a=3;");
    QovUrlAndFileList cased = Pairs({{L"a", L"1"}, {L"A", L"2"}});
    QovRemoveDuplicateUrls(cased);
    // Duplicates are compared with their letter case, so "a" and "A" both remain.
    EXPECT_EQ(Urls(cased), L"a=1;A=2;");

    // Lookup ignores case and stops at the first match, so "A" finds index 0 although index 1
    // matches exactly.
    EXPECT_EQ(QovFindUrlIndex(cased, L"A"), 0);
    EXPECT_EQ(QovLookupUrlFileName(Pairs({{L"a", L"1"}}), L"A"), L"1");
    EXPECT_EQ(QovLookupUrlFileName(Pairs({{L"a", L"1"}}), L"b"), L"");
    EXPECT_EQ(QovFindUrlIndex({}, L"a"), -1);
}

TEST(PageLists, FrameRoundTrip) {
    QovFrameInfo frame;
    frame.URL = L"http://a/f.htm";
    frame.Name = L"main";
    frame.ID = L"f1";
    frame.ExtName = L".htm";
    frame.FileName = L"f.htm";
    frame.IncludeScriptFileName = L"f_s.htm";
    frame.NoScriptFileName = L"f_n.htm";
    frame.Extra = L"not stored";
    frame.ExtraValue = 5;
    std::wstring text;
    EXPECT_TRUE(QovWriteFrameList({frame}, text));
    // The key FrameInclueScriptFileName is part of the stored format; writer and reader must both
    // keep this exact spelling or saved lists lose the value.
    EXPECT_EQ(text, L"[Frames]\nCount=1\n0_FrameURL=http://a/f.htm\n0_FrameName=main\n0_FrameID=f1\n"
                    L"0_FrameExtName=.htm\n0_FrameFileName=f.htm\n0_FrameInclueScriptFileName=f_s.htm\n"
                    L"0_FrameNoScriptFileName=f_n.htm");
    QovFrameList read;
    EXPECT_TRUE(QovReadFrameList(read, text));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].URL, frame.URL);
    EXPECT_EQ(read[0].Name, frame.Name);
    EXPECT_EQ(read[0].ID, frame.ID);
    EXPECT_EQ(read[0].ExtName, frame.ExtName);
    EXPECT_EQ(read[0].FileName, frame.FileName);
    EXPECT_EQ(read[0].IncludeScriptFileName, frame.IncludeScriptFileName);
    EXPECT_EQ(read[0].NoScriptFileName, frame.NoScriptFileName);
    // Extra and ExtraValue are not written, so a frame read back has an empty string and 0 there.
    EXPECT_EQ(read[0].Extra, L"");
    EXPECT_EQ(read[0].ExtraValue, 0);
}
