/*
 * Shows the input and about boxes through a controls object created for the one call and let go
 * when the function returns; the forms that take string ids translate them and pass the text on.
 */
#include "app/MorvekControlsCalls.h"

#include "foundation/QovTranslate.h"
#include "kbclient/MorvekPrograms.h"
#include "winlayer/com.h"

BOOL MorvekInputBoxText(UINT titleId, UINT promptId, const std::wstring& defaultText, std::wstring& text) {
    ComPtr<IMorvekControls> controls = MorvekCreateControlsObject();
    if (!controls) return FALSE;
    CQovBstr result;
    HRESULT hr = controls->InputBox(CQovBstr(QovGetTranslatedString(titleId)), CQovBstr(QovGetTranslatedString(promptId)),
                                    CQovBstr(defaultText), result.Address());
    // Success codes other than S_OK, such as S_FALSE, also count as not confirmed, and the
    // caller's text is then left untouched.
    if (hr != S_OK) return FALSE;
    text = result.Empty() ? defaultText : result.Text();
    return TRUE;
}

BOOL MorvekInputBox(UINT titleId, UINT promptId, UINT defaultId, std::wstring& text) {
    return MorvekInputBoxText(titleId, promptId, QovGetTranslatedString(defaultId), text);
}

void MorvekShowAboutBox(const std::wstring& text) {
    ComPtr<IMorvekControls> controls = MorvekCreateControlsObject();
    if (controls) controls->ShowAboutBox(CQovBstr(text));
}

void MorvekShowAboutBoxId(UINT id) { MorvekShowAboutBox(QovGetTranslatedString(id)); }
