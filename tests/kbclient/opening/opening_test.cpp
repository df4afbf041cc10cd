// Opening a knowledge base through the wrapper that owns its engine object.
#include <gtest/gtest.h>

#include <windows.h>

#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"
#include "kbclient/MorvekDatabaseEx.h"
#include "tests/support/log_tail.h"
#include "tests/support/scratch_app.h"
#include "tests/support/test_child.h"
#include "tests/support/unix_side.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace {

struct Box {
    std::wstring caption, text;
    UINT flags;
};

// Every box that would be shown is recorded instead.
class BoxRecorder {
public:
    BoxRecorder() {
        m_previous = QovSetMessageBoxHook([this](const std::wstring& caption, const std::wstring& text, UINT flags, HWND) {
            boxes.push_back({caption, text, flags});
            return IDOK;
        });
    }
    ~BoxRecorder() { QovSetMessageBoxHook(m_previous); }
    std::vector<Box> boxes;

private:
    QovMessageBoxHook m_previous;
};

size_t Count(const std::wstring& text, const std::wstring& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class Opening : public ::testing::Test {
protected:
    CQovComInit com;
    qtest::ScratchDir dir{L"open"};
    std::wstring kb = dir / L"kb\\";
};

TEST_F(Opening, FreshKnowledgeBaseOpensAndCloses) {
    BoxRecorder boxes;
    CMorvekDatabaseEx db;
    ASSERT_TRUE(db.GetDatabase());
    ASSERT_TRUE(db.Open(kb, L"secret-1"));
    EXPECT_EQ(wstr::Lower(db.GetDatabasePath()), wstr::Lower(kb));
    db.Close();
    EXPECT_EQ(db.GetDatabasePath(), L"");  // the engine's objects answer nothing after Close
    EXPECT_TRUE(boxes.boxes.empty());

    // The same knowledge base again, with its password.
    CMorvekDatabaseEx again;
    std::wstring error = L"untouched";
    EXPECT_TRUE(again.OpenEx(kb, L"secret-1", 0, error));
    EXPECT_EQ(error, L"untouched");
    again.Close();
}

TEST_F(Opening, WrongPasswordIsShownAndLoggedButThePasswordNever) {
    {
        CMorvekDatabaseEx db;
        ASSERT_TRUE(db.Open(kb, L"right-Pa55"));
        db.Close();
    }
    BoxRecorder boxes;
    qtest::LogTail log;

    CMorvekDatabaseEx quiet;
    std::wstring error;
    EXPECT_FALSE(quiet.OpenEx(kb, L"wrong-Pa55", 0, error));
    ASSERT_FALSE(error.empty());
    EXPECT_TRUE(boxes.boxes.empty());

    // The box names the base: the engine's reason alone (a wrong password, a write lock waited for)
    // does not.
    CMorvekDatabaseEx db;
    EXPECT_FALSE(db.Open(kb, L"wrong-Pa55"));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, L"QovTest");
    EXPECT_EQ(boxes.boxes[0].text, L"The knowledge base " + kb + L" cannot be opened.\n\n" + error);
    EXPECT_EQ(boxes.boxes[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));

    const std::wstring text = log.Text();
    const size_t failed = log.Find(L"Failed to open database: " + kb);
    ASSERT_NE(failed, std::wstring::npos) << wstr::ToUtf8(text);
    EXPECT_LT(text.find(L"): " + error + L"\r\n"), failed);  // the engine's text comes first
    EXPECT_EQ(Count(text, L"): " + error + L"\r\n"), 3u);    // OpenEx, then OpenEx and Open
    EXPECT_EQ(text.find(L"Pa55"), std::wstring::npos);
}

TEST_F(Opening, AttachReplacesTheHeldObject) {
    CMorvekDatabaseEx db;
    ComPtr<IQovDatabase> first = db.GetDatabase();
    ASSERT_TRUE(first);
    ComPtr<IQovDatabase> other = MorvekCreateDatabaseObject();
    ASSERT_TRUE(other);
    db.Attach(other.Get());
    EXPECT_EQ(db.GetDatabase().Get(), other.Get());
    db.Attach(other.Get());  // the held object again: still held
    EXPECT_EQ(db.GetDatabase().Get(), other.Get());
    // The first object has only this test's reference left.
    EXPECT_EQ(first.Get()->AddRef(), 2u);
    first.Get()->Release();

    qtest::LogTail log;
    db.Attach(nullptr);
    EXPECT_FALSE(db.GetDatabase());
    std::wstring error;
    EXPECT_FALSE(db.OpenEx(kb, L"x", 0, error));
    // The engine's file is there; it is named with its folder all the same.
    EXPECT_NE(error.find(QovGetAppPath() + L"MorvekCore.dll"), std::wstring::npos) << wstr::ToUtf8(error);
    db.Close();
    EXPECT_TRUE(log.Has(error));
    EXPECT_TRUE(log.Has(L"NULL Pointer, Failed to open database: " + kb));
    EXPECT_TRUE(log.Has(L"NULL Pointer, Failed to close database"));
}

// Runs in a scratch program folder without MorvekCore.dll.
QOV_TEST_CHILD(open_without_engine) {
    qtest::ChildReport r(argc, argv);
    CQovComInit com;
    BoxRecorder boxes;
    qtest::LogTail log;
    {
        CMorvekDatabaseEx db;
        r.Add(L"object", static_cast<bool>(db.GetDatabase()));
        r.Add(L"open", db.Open(L"C:\\kb\\", L"pw-Secret") != FALSE);
        db.Close();
    }
    r.Add(L"boxes", std::to_wstring(boxes.boxes.size()));
    std::wstring text = boxes.boxes.empty() ? L"" : boxes.boxes[0].text;
    for (wchar_t& c : text)
        if (c == L'\n') c = L'|';
    r.Add(L"box", text);
    text = log.Text();
    for (wchar_t& c : text)
        if (c == L'\r' || c == L'\n') c = L'|';
    r.Add(L"log", text);
    r.Add(L"folder", QovGetAppPath());
    return 0;
}

TEST(OpeningWithoutEngine, TheBoxNamesTheMissingFileAndItsFolderAndTheLogKeepsIt) {
    qtest::ScratchApp app(L"QovTest", L"QovKbOpening");
    ASSERT_EQ(app.Run("open_without_engine"), 0);
    EXPECT_EQ(app.Report(L"object"), L"0");
    EXPECT_EQ(app.Report(L"open"), L"0");
    ASSERT_EQ(app.Report(L"boxes"), L"1");
    const std::wstring box = app.Report(L"box"), log = app.Report(L"log"), folder = app.Report(L"folder");
    const std::wstring reason = L"The file MorvekCore.dll, the knowledge-base engine, is missing from the program folder " +
                                folder + L".";
    EXPECT_EQ(box.rfind(L"The knowledge base C:\\kb\\ cannot be opened.||" + reason, 0), 0u) << wstr::ToUtf8(box);
    const size_t load = log.find(L"): Failed to load dll: " + folder + L"MorvekCore.dll|");
    const size_t told = log.find(L"): " + reason);
    const size_t open = log.find(L"): NULL Pointer, Failed to open database: C:\\kb\\|");
    EXPECT_NE(load, std::wstring::npos) << wstr::ToUtf8(log);
    EXPECT_NE(told, std::wstring::npos) << wstr::ToUtf8(log);
    EXPECT_NE(open, std::wstring::npos) << wstr::ToUtf8(log);
    EXPECT_LT(load, told);
    EXPECT_NE(log.find(L"): NULL Pointer, Failed to close database|"), std::wstring::npos);
    EXPECT_EQ(log.find(L"Secret"), std::wstring::npos);
}

// A folder this user had a knowledge base in is not made again, empty, while it is missing (a drive
// not connected); a first open of a new path makes it, and so does one into a folder made on purpose.
TEST_F(Opening, AMissingFolderOfABaseOpenedBeforeIsNotMadeAgain) {
    std::wstring error;
    {
        CMorvekDatabaseEx db;
        ASSERT_TRUE(db.OpenEx(kb, L"", 0, error)) << wstr::ToUtf8(error);
        db.Close();
    }
    ASSERT_TRUE(qtest::RemoveTree(kb));
    // The parent's other spellings reach the same folder: its short form, and the Z: drive's way to it.
    const std::wstring shortParent = QovGetShortPath(dir.Path());
    std::wstring unixParent = wstr::FromUtf8(qtest::UnixPath(dir.Path()));
    for (wchar_t& c : unixParent) c = c == L'/' ? L'\\' : c;
    ASSERT_NE(shortParent, dir.Path());
    for (const std::wstring& spelling : {kb, kb.substr(0, kb.size() - 1), wstr::Upper(kb), shortParent + L"kb\\",
                                         L"Z:" + unixParent + L"\\kb"}) {
        CMorvekDatabaseEx db;
        error.clear();
        EXPECT_FALSE(db.OpenEx(spelling, L"", 0, error));
        EXPECT_NE(error.find(L"is not there"), std::wstring::npos) << wstr::ToUtf8(spelling) << wstr::ToUtf8(error);
        EXPECT_NE(error.find(L"drive connected"), std::wstring::npos) << wstr::ToUtf8(error);
        EXPECT_FALSE(qtest::FolderExists(kb)) << wstr::ToUtf8(spelling);
    }
    ASSERT_TRUE(::CreateDirectoryW(kb.c_str(), nullptr));
    CMorvekDatabaseEx db;
    EXPECT_TRUE(db.OpenEx(kb, L"", 0, error)) << wstr::ToUtf8(error);
    db.Close();
}

}  // namespace
