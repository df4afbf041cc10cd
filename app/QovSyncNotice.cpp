/*
 * Turns the start and end of syncs into sentences for the user, or into an empty string when there
 * is nothing to tell. Started and Begun add the GUIDs of the present lists to m_listsBefore; at
 * the end Arrived reports the lists missing from that set and makes the present ones the new base
 * of comparison. Ended then judges the result, but only for a sync announced through Started.
 * Failures pass through Tell, which remembers the last reason told so that timed runs do not
 * repeat it.
 */
#include "app/QovSyncNotice.h"

#include "app/QovTodoTreeCtrl.h"
#include "foundation/QovDataStore.h"
#include "foundation/QovMessage.h"
#include "foundation/QovTranslate.h"
#include "winlayer/strings.h"

namespace {

// Results of the sync entry (MorvekControls.dll's MorvekSync).
const HRESULT kNotSetUp = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
// HRESULT_FROM_WIN32 puts the Win32 code behind 0x8007, so ERROR_PATH_NOT_FOUND (3) is 0x80070003.
// The texts below are chosen by exact comparison with these values.
const HRESULT kFolderMissing = HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
const HRESULT kKnowledgeBaseMissing = HRESULT_FROM_WIN32(ERROR_DIRECTORY);
const HRESULT kFolderBusy = HRESULT_FROM_WIN32(ERROR_BUSY);
const HRESULT kFilesSkipped = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
const HRESULT kAlreadyRunning = HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
// Serves NotStarted as the reason it hands to Tell; QovSyncFailureText has no sentence of its own
// for it.
const HRESULT kNotStarted = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
const HRESULT kOlderProgram = HRESULT_FROM_WIN32(ERROR_REVISION_MISMATCH);

}  // namespace

std::wstring QovSyncNotSetUpText() {
    return QovTranslate(L"Sync is not set up. Choose the folder to synchronise with: tray menu, Options..., "
                        L"General, Synchronization Options...");
}

std::wstring QovSyncFailureText(HRESULT result, const std::wstring& targetFolder, const std::wstring& knowledgeBase) {
    if (result == kNotSetUp) return QovSyncNotSetUpText();
    if (result == kKnowledgeBaseMissing)
        return QovFormatMessage1(QovTranslate(L"Sync failed: the knowledge base folder %1 cannot be found. Is its "
                                              L"drive connected? Sync tries again later."),
                                 knowledgeBase);
    if (result == kFolderMissing)
        return QovFormatMessage1(QovTranslate(L"Sync failed: the folder %1 cannot be found. Is its drive "
                                              L"connected? Sync tries again later."),
                                 targetFolder);
    if (result == kFolderBusy)
        return QovFormatMessage1(QovTranslate(L"Sync failed: another sync kept the folder %1 busy for minutes. "
                                              L"Sync tries again later."),
                                 targetFolder);
    // A failure code although the rest was synchronised, so Ended tells it like other failures,
    // once per reason on timed runs.
    if (result == kFilesSkipped)
        return QovFormatMessage2(QovTranslate(L"Sync left files in %1 it cannot read; everything else was "
                                              L"synchronised. The log %2 names them."),
                                 targetFolder, MorvekGetLogFileName());
    if (result == kOlderProgram)
        return QovFormatMessage1(QovTranslate(L"Another computer syncs with %1 using an older version of this "
                                              L"program: it cannot take the lists this one sends. Install this "
                                              L"version there."),
                                 targetFolder);
    // Any other result ends here with its code in hex, E_FAIL for example as 0x80004005.
    return QovFormatMessage2(QovTranslate(L"Sync failed: the knowledge base could not be synchronised (%1). "
                                          L"The log %2 says why."),
                             wstr::Format(L"0x%08lX", static_cast<unsigned long>(result)), MorvekGetLogFileName());
}

void CQovSyncNotice::Started(bool askedByUser, std::set<std::wstring> lists) {
    m_running = true;
    m_asked = askedByUser;
    Begun(lists);
}

void CQovSyncNotice::Begun(const std::set<std::wstring>& lists) {
    // Added to what is known, not put in its place, so the lists noted at an earlier start stay
    // known. Lower case lets two spellings of one GUID match.
    for (const std::wstring& guid : lists) m_listsBefore.insert(wstr::Lower(guid));
}

bool CQovSyncNotice::IsNew(const std::wstring& guid) const {
    // Without the lists of the start, every list would look new.
    return !m_listsBefore.empty() && !m_listsBefore.count(wstr::Lower(guid));
}

namespace {

// With the suffix " (conflict)", "Work (conflict)" has 15 characters against 11 and is compared
// from position 4. The title must be longer than the suffix: this keeps the subtraction from
// wrapping and leaves at least one character for the original's title.
bool IsCopyTitle(const std::wstring& title, const std::wstring& suffix) {
    return title.size() > suffix.size() && title.compare(title.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "A", "B" and "C"; past three titles the rest are counted: the balloon cuts a longer text, which
// would lose the click's words.
std::wstring BroughtNames(const std::vector<std::wstring>& titles) {
    constexpr size_t kNamed = 3;
    // Three titles are all named; with four, two are named and the last part says "2 more", so
    // there are at most three parts.
    const size_t named = titles.size() > kNamed ? kNamed - 1 : titles.size();
    std::vector<std::wstring> parts;
    for (size_t i = 0; i < named; ++i) parts.push_back(L"\"" + QovTextExcerpt(titles[i], 30) + L"\"");
    if (named < titles.size())
        parts.push_back(QovFormatMessage1(QovTranslate(L"%1 more"), std::to_wstring(titles.size() - named)));
    std::wstring text;
    // The separator stands before each part: none before the first, " and " before the last, a
    // comma between.
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? L"" : i + 1 == parts.size() ? QovTranslate(L" and ") : L", ") + parts[i];
    return text;
}

}  // namespace

std::wstring CQovSyncNotice::ConflictCopies(const std::vector<std::pair<std::wstring, std::wstring>>& lists,
                                            const std::wstring& suffix) const {
    std::vector<std::wstring> copies;
    for (const auto& [guid, title] : lists)
        if (IsNew(guid) && IsCopyTitle(title, suffix)) copies.push_back(title);
    // Short enough for the balloon, which cuts what is longer.
    if (copies.size() > 1)
        return QovFormatMessage2(QovTranslate(L"%1 lists were changed here and on another computer: one version of "
                                              L"each stays, the other is in the new list of its title ending in "
                                              L"\"%2\"."),
                                 std::to_wstring(copies.size()), wstr::Trim(suffix));
    if (copies.empty()) return std::wstring();
    // The suffix is known to be at the end, so cutting its length off "Work (conflict)" leaves
    // "Work", the list the copy was made from.
    return QovFormatMessage2(QovTranslate(L"\"%1\" was changed here and on another computer: one version is in "
                                          L"\"%1\", the other in the new list \"%2\"."),
                             copies[0].substr(0, copies[0].size() - suffix.size()), copies[0]);
}

QovSyncArrivals CQovSyncNotice::Arrived(const std::vector<std::pair<std::wstring, std::wstring>>& lists,
                                        const std::wstring& suffix, const std::set<std::wstring>& shown) {
    QovSyncArrivals arrivals;
    std::vector<std::wstring> added;
    for (const auto& [guid, title] : lists) {
        if (!IsNew(guid)) continue;
        // A copy is reported even when a window shows it. For the other lists, shown must hold
        // GUIDs in lower case, or the lookup below misses them; arrivals.lists keeps the spelling
        // it was given.
        const bool copy = IsCopyTitle(title, suffix);
        // A list made here meanwhile is in its window already.
        if (!copy && shown.count(wstr::Lower(guid))) continue;
        arrivals.lists.push_back(guid);
        if (!copy) added.push_back(title);
    }
    // Has to come before m_listsBefore is replaced below: ConflictCopies asks IsNew again, and
    // would then find nothing new.
    std::wstring text = ConflictCopies(lists, suffix);
    auto join = [&text](const std::wstring& sentence) { text += (text.empty() ? L"" : L" ") + sentence; };
    if (added.size() == 1)
        join(QovFormatMessage1(QovTranslate(L"The sync brought the list \"%1\" from another computer."),
                               QovTextExcerpt(added[0], 60)));
    else if (added.size() > 1)
        join(QovFormatMessage1(QovTranslate(L"The sync brought the lists %1 from another computer."),
                               BroughtNames(added)));
    // A copy alone is told in the words it always had; a click shows it all the same.
    if (!added.empty()) join(QovTranslate(arrivals.lists.size() == 1 ? L"Click here to show it." : L"Click here to show them."));
    arrivals.text = text;
    // Rebuilt rather than added to, so a deleted list drops out and counts as new if a later sync
    // brings it back.
    m_listsBefore.clear();
    for (const auto& list : lists) m_listsBefore.insert(wstr::Lower(list.first));
    return arrivals;
}

std::wstring CQovSyncNotice::NotStarted(bool askedByUser, const std::wstring& program) {
    return Tell(kNotStarted, askedByUser,
                QovFormatMessage1(QovTranslate(L"Sync could not be started: %1 is missing or cannot run."), program));
}

std::wstring CQovSyncNotice::Ended(HRESULT result, const std::wstring& targetFolder,
                                   const std::wstring& knowledgeBase) {
    // Another program's sync ends with the same broadcast; only the one started here is told.
    if (!m_running) return std::wstring();
    m_running = false;
    // Kept for Tell, as the flag is cleared for the next run on each way out.
    const bool asked = m_asked;
    m_asked = false;
    if (SUCCEEDED(result)) {
        m_told = S_OK;
        return std::wstring();
    }
    // Without a folder sync is not set up, which is no failure: the user who asked was told at once.
    if (result == kNotSetUp || result == kAlreadyRunning) return std::wstring();
    return Tell(result, asked, QovSyncFailureText(result, targetFolder, knowledgeBase));
}

std::wstring CQovSyncNotice::Tell(HRESULT reason, bool askedByUser, const std::wstring& text) {
    // A timed run that finds the folder missing is told, the next one with the same result is
    // silent, and after a success it would be told again. A user who asked gets the text each
    // time, and that also silences the timed runs that follow with this reason. m_told starts as
    // S_OK, which no failure equals, so the first one is told.
    if (!askedByUser && reason == m_told) return std::wstring();
    m_told = reason;
    return text;
}
