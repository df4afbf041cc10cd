/*
 * Loads and stores the auto-hide flag of the small windows and turns menu command ids into note
 * colours and transparency values; without a settings store, reading gives FALSE and writing does
 * nothing.
 */
#include "ui/MorvekSmallDlgBase.h"

#include "foundation/QovSettings.h"

namespace {
const wchar_t kSection[] = L"SmallDlg";
const wchar_t kAutoHide[] = L"WindowAutoHide";
}  // namespace

BOOL MorvekGetSmallDlgAutoHide() {
    IQovSettingsBase* settings = MorvekGetSettings();
    return settings ? settings->GetBool(kSection, kAutoHide, FALSE) : FALSE;
}

void MorvekSetSmallDlgAutoHide(BOOL autoHide) {
    if (IQovSettingsBase* settings = MorvekGetSettings()) settings->SetBool(kSection, kAutoHide, autoHide);
}

LONG QovSmallDlgCommandColor(UINT id) {
    switch (id) {
    case QOV_ID_SMALLDLG_BLUE: return QOV_NOTE_BLUE;
    case QOV_ID_SMALLDLG_GREEN: return QOV_NOTE_GREEN;
    case QOV_ID_SMALLDLG_PINK: return QOV_NOTE_PINK;
    case QOV_ID_SMALLDLG_PURPLE: return QOV_NOTE_PURPLE;
    case QOV_ID_SMALLDLG_WHITE: return QOV_NOTE_WHITE;
    case QOV_ID_SMALLDLG_YELLOW: return QOV_NOTE_YELLOW;
    // No colour can be mistaken for this: a COLORREF here uses the low 24 bits and stays positive.
    default: return -1;
    }
}

int QovSmallDlgCommandTransparency(UINT id) {
    switch (id) {
    // The result is 100 minus the opacity, so 80 gives 20.
    case QOV_ID_SMALLDLG_OPACITY_100: return 0;
    case QOV_ID_SMALLDLG_OPACITY_80: return 20;
    case QOV_ID_SMALLDLG_OPACITY_60: return 40;
    case QOV_ID_SMALLDLG_OPACITY_40: return 60;
    case QOV_ID_SMALLDLG_OPACITY_20: return 80;
    default: return -1;
    }
}
