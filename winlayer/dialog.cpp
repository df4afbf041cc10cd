/*
 * Collects a dialog's frame and controls in fields and writes them on request as the WORD stream
 * that the dialog manager reads as a DLGTEMPLATE. Dialog sets the frame, each Control call appends
 * an item, and Get serialises all of it, so the first two may come in any order before Get. Get
 * rebuilds m_data from scratch, which means a second call rewrites the buffer under pointers
 * handed out earlier.
 */
#include "winlayer/dialog.h"

namespace {
void PutText(std::vector<WORD>& out, const std::wstring& text) {
    for (wchar_t c : text) out.push_back(static_cast<WORD>(c));
    // Written for empty text too, so an empty title still takes one WORD of 0.
    out.push_back(0);
}
void PutDword(std::vector<WORD>& out, DWORD value) {
    out.push_back(LOWORD(value));
    out.push_back(HIWORD(value));
}
void AlignDword(std::vector<WORD>& out) {
    // The size counts WORDs, so an odd one is 2 bytes off a DWORD boundary: 13 WORDs (26 bytes)
    // become 14 (28 bytes).
    if (out.size() % 2) out.push_back(0);
}
}  // namespace

CQovDialogTemplate& CQovDialogTemplate::Dialog(DWORD style, DWORD exStyle, short x, short y, short cx, short cy,
                                               const std::wstring& title, WORD pointSize, const std::wstring& face) {
    m_style = style;
    m_exStyle = exStyle;
    m_x = x;
    m_y = y;
    m_cx = cx;
    m_cy = cy;
    m_title = title;
    m_pointSize = pointSize;
    m_face = face;
    return *this;
}

CQovDialogTemplate& CQovDialogTemplate::Control(WORD classOrdinal, const std::wstring& text, WORD id, DWORD style,
                                                short x, short y, short cx, short cy, DWORD exStyle) {
    m_items.push_back(Item{style, exStyle, x, y, cx, cy, id, classOrdinal, std::wstring(), text});
    return *this;
}

CQovDialogTemplate& CQovDialogTemplate::Control(const std::wstring& className, const std::wstring& text, WORD id,
                                                DWORD style, short x, short y, short cx, short cy, DWORD exStyle) {
    // className must not be empty: Get takes an empty one as the sign to write the ordinal, which
    // is only a filler here.
    m_items.push_back(Item{style, exStyle, x, y, cx, cy, id, 0, className, text});
    return *this;
}

const DLGTEMPLATE* CQovDialogTemplate::Get() {
    // Layout: DLGTEMPLATE, menu, class, title[, point size, face], then each DWORD-aligned
    // DLGITEMTEMPLATE with its class, text and an empty creation-data count.
    std::vector<WORD>& d = m_data;
    d.clear();
    DWORD style = m_style;
    // DS_SETFONT makes the dialog manager read a point size and face after the title, so the flag
    // has to follow m_face, whatever the caller's style says.
    if (!m_face.empty()) style |= DS_SETFONT;
    else style &= ~static_cast<DWORD>(DS_SETFONT);
    PutDword(d, style);
    PutDword(d, m_exStyle);
    d.push_back(static_cast<WORD>(m_items.size()));
    d.push_back(static_cast<WORD>(m_x));
    d.push_back(static_cast<WORD>(m_y));
    d.push_back(static_cast<WORD>(m_cx));
    d.push_back(static_cast<WORD>(m_cy));
    d.push_back(0);  // no menu
    d.push_back(0);  // the standard dialog class
    PutText(d, m_title);
    if (style & DS_SETFONT) {
        d.push_back(m_pointSize);
        PutText(d, m_face);
    }
    for (const Item& item : m_items) {
        AlignDword(d);
        PutDword(d, item.style);
        PutDword(d, item.exStyle);
        d.push_back(static_cast<WORD>(item.x));
        d.push_back(static_cast<WORD>(item.y));
        d.push_back(static_cast<WORD>(item.cx));
        d.push_back(static_cast<WORD>(item.cy));
        d.push_back(item.id);
        if (item.className.empty()) {
            // 0xFFFF marks the next WORD as a class ordinal instead of the first character of a
            // name.
            d.push_back(0xFFFF);
            d.push_back(item.classOrdinal);
        } else {
            PutText(d, item.className);
        }
        PutText(d, item.text);
        d.push_back(0);  // no creation data
    }
    return reinterpret_cast<const DLGTEMPLATE*>(d.data());
}
