/*
 * Reads styles, calendar events, attachments and documents through the free MorvekGet functions
 * and compares the results with values put in through the engine. One test passes null objects to
 * see the neutral answers. The last test damages stored values on disk, to separate a value that
 * is absent from one that cannot be read. The fixture supplies the open base as m_engine and m_db.
 */
#include <gtest/gtest.h>

#include "kbclient/MorvekAttachments.h"
#include "kbclient/MorvekDatabase.h"
#include "kbclient/MorvekDocuments.h"
#include "tests/support/kb_damage.h"
#include "tests/support/kb_fixture.h"

namespace {

using Readers = kbdbt::KbFixture;

// Gives null when the creation fails or the new object is not an IQovStyle, so callers must check
// the result. The description, the colours and the bold flag are fixed because the style test
// below expects exactly these back.
ComPtr<IQovStyle> NewStyle(IQovDatabase* db, const wchar_t* name, LONG flagIndex) {
    ComPtr<IDispatch> d;
    ComPtr<IQovStyle> style;
    if (SUCCEEDED(db->CreateStyle(CQovBstr(name), CQovBstr(L"about"), RGB(1, 2, 3), RGB(4, 5, 6), VARIANT_TRUE,
                                  flagIndex, &d)) && d)
        d.As(&style);
    return style;
}

TEST_F(Readers, StyleValuesAndTheClampedFlagIndex) {
    // The reader clamps the stored index to the range 0 to 5: a stored 9 reads as 5 and -2 reads
    // as 0, while the bounds 0 and 5 come back unchanged.
    struct Case {
        LONG stored;
        int read;
    } cases[] = {{3, 3}, {9, 5}, {-2, 0}, {0, 0}, {5, 5}};
    // Numbers the styles s0 to s4 so that each case creates one under its own name.
    int n = 0;
    for (const Case& c : cases) {
        ComPtr<IQovStyle> style = NewStyle(m_engine.Get(), (L"s" + std::to_wstring(n++)).c_str(), c.stored);
        ASSERT_TRUE(style);
        EXPECT_EQ(MorvekGetStyleFlagIndex(style.Get()), c.read) << c.stored;
        // RGB yields an unsigned value and the reader a signed LONG, so the cast keeps both sides
        // of the comparison the same type.
        EXPECT_EQ(MorvekGetStyleTextColor(style.Get()), static_cast<LONG>(RGB(1, 2, 3)));
        EXPECT_TRUE(MorvekGetStyleBold(style.Get()));
        EXPECT_EQ(MorvekGetStyleDescription(style.Get()), L"about");
    }
}

TEST_F(Readers, EventReadersAndWriter) {
    const CQovDateTime start(2026, 3, 10, 9, 0, 0), end(2026, 3, 10, 10, 0, 0);
    ComPtr<IDispatch> d;
    ASSERT_TRUE(SUCCEEDED(m_engine->CreateCalendarEvent(CQovBstr(L"Meeting"), start, end, &d)));
    ComPtr<IQovCalendarEvent> event;
    ASSERT_TRUE(SUCCEEDED(d.As(&event)));
    EXPECT_EQ(MorvekGetEventTitle(event.Get()), L"Meeting");
    EXPECT_EQ(MorvekGetEventStart(event.Get()), start);
    EXPECT_EQ(MorvekGetEventEnd(event.Get()), end);
    EXPECT_EQ(MorvekSetEventReminder(event.Get(), 600), S_OK);
    EXPECT_EQ(MorvekGetEventReminder(event.Get()), 600);
    EXPECT_EQ(MorvekGetEventGUID(event.Get()).size(), 38u);
}

// Null objects read as nothing: empty texts, FALSE, 0, an invalid date, no icon.
TEST(ReadersOfNothing, NullObjectsGiveEmptyValues) {
    EXPECT_EQ(MorvekGetEventInfo(nullptr), L"");
    EXPECT_EQ(MorvekGetAttachmentFileName(nullptr), L"");
    EXPECT_EQ(MorvekGetDocumentURL(nullptr), L"");
    EXPECT_FALSE(MorvekGetStyleBold(nullptr));
    EXPECT_FALSE(MorvekIsEventAllDay(nullptr));
    EXPECT_FALSE(MorvekIsAttachmentOfEvent(nullptr));
    EXPECT_EQ(MorvekGetStyleFlagIndex(nullptr), 0);
    // The writer reports a null object as E_POINTER, whereas the readers around it have no error
    // channel and return a neutral value.
    EXPECT_EQ(MorvekSetEventReminder(nullptr, 1), E_POINTER);
    EXPECT_FALSE(MorvekGetDocumentDateCreated(nullptr).IsValid());
    EXPECT_FALSE(MorvekGetTagParent(nullptr));
    EXPECT_EQ(MorvekLoadObjectIcon(nullptr), nullptr);
}

}  // namespace

// A value the store cannot read is a failure the wrappers pass up, never an empty or missing value.
TEST_F(Readers, AValueThatCannotBeReadIsAFailureNotAnEmptyOne) {
    ComPtr<IQovDocument> doc = NewDoc(L"/My Tasks/Inbox/", L"Notes");
    ASSERT_TRUE(doc);
    // The texts META: and BODY: mark the two values, so that the damage step below can find each
    // one in the journal file.
    ASSERT_TRUE(m_db.SetMeta(L"QovTodo", L"Big", qtest::Big(L"META:")));
    ASSERT_EQ(doc->SetBody(CQovBstr(qtest::Big(L"BODY:")), 0), S_OK);
    ASSERT_TRUE(m_db.SetMeta(L"QovTodo", L"After", L"1"));  // the damage is not in the last commit
    std::wstring value;
    // A key that was never set is a successful read. Only this differs from the damaged key later
    // on, so callers have to look at the return value and not at the text.
    EXPECT_TRUE(m_db.ReadMeta(L"QovTodo", L"Missing", value));
    EXPECT_TRUE(MorvekGetDocumentBody(doc.Get(), value));
    EXPECT_EQ(value, qtest::Big(L"BODY:"));
    for (const wchar_t* mark : {L"META:", L"BODY:"})
        ASSERT_NO_FATAL_FAILURE(qtest::DamageJournalValue(m_dir.Path() + L"kb\\store-1.kbj", mark, qtest::Damage::kFlip));

    // The string is filled beforehand so that a reader that fails without clearing its output is
    // noticed.
    value = L"left over";
    EXPECT_FALSE(m_db.ReadMeta(L"QovTodo", L"Big", value));
    EXPECT_EQ(value, L"");
    value = L"left over";
    EXPECT_FALSE(MorvekGetDocumentBody(doc.Get(), value));
    EXPECT_EQ(value, L"");
    std::wstring text;
    EXPECT_FALSE(MorvekGetDocumentText(doc.Get(), 0, text));
    EXPECT_EQ(text, L"");
}
