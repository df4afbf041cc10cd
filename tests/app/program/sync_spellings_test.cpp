// Two knowledge bases synchronised through one folder, each sync run reaching the folder or its own
// base by another spelling (a Unix symbolic link, the Unix root's drive Z:): every spelling finds the
// record of what was exchanged, also a record kept under the text of a spelling by an earlier
// version, so a list changed on one base only is taken as it is, never kept as a conflict copy.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/QovFolderIdentity.h"
#include "foundation/QovMd5.h"
#include "foundation/QovPath.h"
#include "kbclient/MorvekTodoItems.h"
#include "tests/app/program/two_bases.h"
#include "tests/support/kb_fixture.h"
#include "tests/support/scratch_app.h"
#include "tests/support/unix_side.h"
#include "winlayer/strings.h"

namespace {

using qtest::TwoBases;

std::wstring ThroughDriveZ(const std::wstring& path) {
    std::wstring out = L"Z:" + wstr::FromUtf8(qtest::UnixPath(path));
    for (wchar_t& c : out)
        if (c == L'/') c = L'\\';
    return out + L"\\";
}

class SyncSpellings : public TwoBases {
protected:
    std::wstring Target() const { return m_dir.Path() + L"target\\"; }

    // A first list on the base here, with one task.
    void MakeList(const std::wstring& title, const std::wstring& task) {
        ComPtr<IQovDatabase> db = kbdbt::OpenKb(m_here);
        ASSERT_TRUE(db);
        ComPtr<IDispatch> d;
        ComPtr<IQovDocument> doc;
        ASSERT_TRUE(SUCCEEDED(db->CreateDocument(CQovBstr(MorvekGetTodoListLocation()), CQovBstr(title), &d)));
        ASSERT_TRUE(SUCCEEDED(d.As(&doc)));
        ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), QovTodoItemArray{QOVTODOITEMDATA(task, 0, 0)}));
        doc.Reset();
        d.Reset();
        db->Close();
    }

    // Moves the sync record of the base here for the folder to the section an earlier version named
    // after the text of spelling, as it kept it.
    void KeepRecordAsEarlierVersionsDid(const std::wstring& spelling) {
        std::wstring text = QovGetLongPath(spelling);
        QovPathAddBackslash(text);
        const std::wstring older = L"MorvekSync_" + QovGetStringMD5Text(wstr::Lower(text));
        const std::wstring now = L"MorvekSync_" + QovGetStringMD5Text(QovGetFolderKeyText(Target()));
        ASSERT_NE(older, now);
        const std::vector<std::wstring> guids = Guids(m_here);
        ComPtr<IQovDatabase> db = kbdbt::OpenKb(m_here);
        ASSERT_TRUE(db);
        for (const std::wstring& guid : guids)
            for (const wchar_t* part : {L"", L"_Exchanged"}) {
                // Keyed by the GUID in lower case, in braces.
                std::wstring name = wstr::Lower(guid);
                if (name.front() != L'{') name = L"{" + name + L"}";
                const CQovBstr key(name);
                CQovBstr value;
                ASSERT_TRUE(SUCCEEDED(db->GetMeta(CQovBstr(now + part), key, value.Address())));
                ASSERT_FALSE(value.Text().empty()) << "no record of " << wstr::ToUtf8(guid);
                ASSERT_TRUE(SUCCEEDED(db->SetMeta(CQovBstr(older + part), key, CQovBstr(value.Text()))));
                ASSERT_TRUE(SUCCEEDED(db->SetMeta(CQovBstr(now + part), key, CQovBstr(L""))));
            }
        db->Close();
    }
};

TEST_F(SyncSpellings, ASyncThroughAnotherSpellingOfTheFolderOrOfTheBaseKeepsItsRecordAndMakesNoCopy) {
    ASSERT_NO_FATAL_FAILURE(MakeList(L"Groceries", L"milk"));
    ASSERT_TRUE(SyncOf(m_here));
    ASSERT_TRUE(SyncThere());
    ASSERT_EQ(Lists(m_there), (std::vector<std::wstring>{L"Groceries: milk"}));

    const std::wstring linked = m_dir.Path() + L"target link\\";
    ASSERT_TRUE(qtest::RunUnix(L"ln", {"-s", qtest::UnixPath(Target()), qtest::UnixPath(m_dir.Path()) + "/target link"},
                               [&] { return qtest::FolderExists(linked); }));
    const struct {
        const char* name;
        std::wstring target, here;
        bool earlierRecord;  // the base here keeps its record as an earlier version did for that spelling
    } rounds[] = {
        {"the folder through a link, a record of an earlier version", linked, m_here, true},
        {"the folder through drive Z:", ThroughDriveZ(Target()), m_here, false},
        {"the base through drive Z:", Target(), ThroughDriveZ(m_here), false},
    };
    std::wstring tasks = L"milk";
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.name);
        if (round.earlierRecord) ASSERT_NO_FATAL_FAILURE(KeepRecordAsEarlierVersionsDid(round.target));
        ASSERT_TRUE(m_settings.Use(round.target));
        const std::wstring task = L"from there " + std::to_wstring(tasks.size());
        ASSERT_NO_FATAL_FAILURE(AddTaskElsewhere(m_there, task));
        tasks += L" " + task;
        ASSERT_TRUE(SyncThere());
        ASSERT_TRUE(SyncOf(round.here));
        EXPECT_EQ(Lists(m_there), (std::vector<std::wstring>{L"Groceries: " + tasks}));
        ASSERT_EQ(Lists(m_here), (std::vector<std::wstring>{L"Groceries: " + tasks}));
    }
    qtest::RunUnix(L"rm", {"-f", qtest::UnixPath(m_dir.Path()) + "/target link"},
                   [&] { return !qtest::FolderExists(linked); });
}

}  // namespace
