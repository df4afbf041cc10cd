/*
 * Supplies the colours and flags that windows are drawn with, read from a text file of key=value
 * lines. The base class keeps the lines as a map of text and converts a value when asked. CQovSkin
 * first fills a colour table with system defaults and then overwrites the entries the file names,
 * so after Load the table is complete even when the file is missing. CQovSkinCustomItem looks up
 * the colours of one named item when the name is set, marks absent ones with CLR_INVALID and falls
 * back to the process-wide skin when such a colour is read.
 */
#include "ui/QovSkin.h"

#include <cstdlib>

#include "foundation/QovDataStore.h"
#include "foundation/QovLiteral.h"
#include "foundation/QovStringList.h"
#include "foundation/QovSystem.h"
#include "winlayer/strings.h"

namespace {

// The default of one colour. copyOf counts only while sysColor is negative, and it must name an
// earlier row, because the defaults are filled in from the top down.
struct ColorEntry {
    const wchar_t* key;
    int sysColor;    // system colour index, or -1 when the default copies another entry
    int copyOf;      // the entry whose default is copied
};

// A row's position is its colour index, so rows cannot be moved without the index constants. The
// four states of a group must stay next to each other, as they are reached by base plus state. Row
// 31, ToolBarEditBorderHot, copies row 14, ToolBarButtonBorderHot.
const ColorEntry kColors[QOV_SKIN_COLOR_COUNT] = {
    {L"Window", COLOR_WINDOW, 0},
    {L"WindowText", COLOR_WINDOWTEXT, 0},
    {L"Control", COLOR_BTNFACE, 0},
    {L"ControlText", COLOR_BTNTEXT, 0},
    {L"MenuBar", -1, 2},
    {L"MenuBarHot", COLOR_HIGHLIGHT, 0},
    {L"MenuBarText", COLOR_MENUTEXT, 0},
    {L"MenuBarTextHot", COLOR_HIGHLIGHTTEXT, 0},
    {L"ToolBar", -1, 2},
    {L"ToolBarButtonNormal", COLOR_WINDOW, 0},
    {L"ToolBarButtonHot", COLOR_BTNFACE, 0},
    {L"ToolBarButtonDown", COLOR_BTNSHADOW, 0},
    {L"ToolBarButtonDisabled", COLOR_BTNFACE, 0},
    {L"ToolBarButtonBorderNormal", COLOR_BTNSHADOW, 0},
    {L"ToolBarButtonBorderHot", COLOR_BTNSHADOW, 0},
    {L"ToolBarButtonBorderDown", COLOR_BTNSHADOW, 0},
    {L"ToolBarButtonBorderDisabled", COLOR_BTNSHADOW, 0},
    {L"ToolBarButtonTextNormal", COLOR_BTNTEXT, 0},
    {L"ToolBarButtonTextHot", COLOR_BTNTEXT, 0},
    {L"ToolBarButtonTextDown", COLOR_BTNTEXT, 0},
    {L"ToolBarButtonTextDisabled", COLOR_BTNSHADOW, 0},
    {L"Item", COLOR_WINDOW, 0},
    {L"ItemHot", COLOR_HIGHLIGHT, 0},
    {L"ItemSelected", COLOR_HIGHLIGHT, 0},
    {L"ItemSelectedNoFocus", COLOR_BTNSHADOW, 0},
    {L"ItemText", COLOR_WINDOWTEXT, 0},
    {L"ItemTextHot", COLOR_HIGHLIGHTTEXT, 0},
    {L"ItemTextSelected", COLOR_HIGHLIGHTTEXT, 0},
    {L"ItemTextSelectedNoFocus", COLOR_HIGHLIGHTTEXT, 0},
    {L"ToolBarEdit", -1, 0},
    {L"ToolBarEditText", -1, 1},
    {L"ToolBarEditBorderHot", -1, 14},
    {L"SecondLineText", COLOR_BTNSHADOW, 0},
    {L"ToolBarShadow", COLOR_BTNSHADOW, 0},
    {L"ToolBarBorder", COLOR_BTNSHADOW, 0},
    {L"Splitter", -1, 2},
    {L"ControlBorder", COLOR_BTNSHADOW, 0},
};

// State-indexed groups hold four colours; an out-of-range state is clamped rather than read past.
int StateIndex(int base, int state) { return base + (state < 0 ? 0 : state > 3 ? 3 : state); }

}  // namespace

std::wstring QovGetSkinColorKey(int index) {
    if (index < 0 || index >= QOV_SKIN_COLOR_COUNT) return std::wstring();
    return kColors[index].key;
}

// CQovSkinBase

BOOL CQovSkinBase::Load(const std::wstring& file) {
    // Cleared before the file is read, so after a failed load the old values are gone and lookups
    // give their defaults.
    m_values.clear();
    QovStringArray lines;
    if (!QovLoadTextFileLines(file, lines)) return FALSE;
    for (std::wstring& line : lines) {
        // A carriage return left at the end would become part of the value, and "true" would no
        // longer compare equal.
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        std::wstring key, value;
        // When a key occurs twice, the later line wins.
        if (QovSplitAtChar(line, L'=', key, value)) m_values[key] = value;
    }
    return TRUE;
}

std::wstring CQovSkinBase::GetString(const std::wstring& key) {
    auto it = m_values.find(key);
    return it == m_values.end() ? std::wstring() : it->second;
}

COLORREF CQovSkinBase::GetColor(const std::wstring& key, COLORREF def) {
    const std::wstring value = GetString(key);
    // A key with an empty value is treated like a missing one and gives the default.
    return value.empty() ? def : QovHexTextToColor(value);
}

BOOL CQovSkinBase::GetBool(const std::wstring& key, BOOL def) {
    const std::wstring value = GetString(key);
    if (value.empty()) return def;
    const std::wstring lower = wstr::Lower(value);
    // The default serves only for a missing or empty value; other text, such as "yes", is FALSE
    // even when def is TRUE.
    return (lower == L"true" || lower == L"1") ? TRUE : FALSE;
}

int CQovSkinBase::GetInt(const std::wstring& key, int def) {
    const std::wstring value = GetString(key);
    // Text that does not start with a number gives 0, not def.
    return value.empty() ? def : ::_wtoi(value.c_str());
}

// CQovSkin

BOOL CQovSkin::Load(const std::wstring& file) {
    // Done before reading, so that a failed load leaves the system colours in place and not those
    // of an earlier skin.
    ResetColors();
    if (!CQovSkinBase::Load(file)) return FALSE;
    // The present entry serves as default, so a key the file lacks keeps its system colour. Copies
    // are not renewed: a file that sets only Control leaves ToolBar at the system's button colour.
    for (int i = 0; i < QOV_SKIN_COLOR_COUNT; ++i) m_colors[i] = GetColor(kColors[i].key, m_colors[i]);
    return TRUE;
}

void CQovSkin::ResetColors() {
    // Copies read the earlier entry's system default, stored just before in table order.
    for (int i = 0; i < QOV_SKIN_COLOR_COUNT; ++i)
        m_colors[i] = kColors[i].sysColor >= 0 ? ::GetSysColor(kColors[i].sysColor) : m_colors[kColors[i].copyOf];
}

COLORREF CQovSkin::GetColorAt(int index) const {
    // CLR_INVALID is no drawable colour, so a caller can tell a bad index from a real entry.
    return (index < 0 || index >= QOV_SKIN_COLOR_COUNT) ? CLR_INVALID : m_colors[index];
}

COLORREF CQovSkin::GetMenuBarColor(BOOL hot) { return m_colors[hot ? QOV_SKIN_MENUBAR_HOT : QOV_SKIN_MENUBAR]; }
COLORREF CQovSkin::GetMenuBarTextColor(BOOL hot) {
    return m_colors[hot ? QOV_SKIN_MENUBAR_TEXT_HOT : QOV_SKIN_MENUBAR_TEXT];
}
COLORREF CQovSkin::GetToolBarColor() { return m_colors[QOV_SKIN_TOOLBAR]; }
// A state outside 0..3 takes the nearest end of its group: -1 reads the normal colour and 7 the
// disabled one.
COLORREF CQovSkin::GetToolBarButtonColor(int state) { return m_colors[StateIndex(QOV_SKIN_TOOLBAR_BUTTON, state)]; }
COLORREF CQovSkin::GetToolBarButtonBorderColor(int state) {
    return m_colors[StateIndex(QOV_SKIN_TOOLBAR_BUTTON_BORDER, state)];
}
COLORREF CQovSkin::GetToolBarButtonTextColor(int state) {
    return m_colors[StateIndex(QOV_SKIN_TOOLBAR_BUTTON_TEXT, state)];
}
COLORREF CQovSkin::GetItemColor(int state) { return m_colors[StateIndex(QOV_SKIN_ITEM, state)]; }
COLORREF CQovSkin::GetItemTextColor(int state) { return m_colors[StateIndex(QOV_SKIN_ITEM_TEXT, state)]; }
COLORREF CQovSkin::GetWindowColor() { return m_colors[QOV_SKIN_WINDOW]; }
COLORREF CQovSkin::GetWindowTextColor() { return m_colors[QOV_SKIN_WINDOW_TEXT]; }
COLORREF CQovSkin::GetControlColor() { return m_colors[QOV_SKIN_CONTROL]; }
COLORREF CQovSkin::GetControlTextColor() { return m_colors[QOV_SKIN_CONTROL_TEXT]; }
COLORREF CQovSkin::GetToolBarEditColor() { return m_colors[QOV_SKIN_TOOLBAR_EDIT]; }
COLORREF CQovSkin::GetToolBarEditTextColor() { return m_colors[QOV_SKIN_TOOLBAR_EDIT_TEXT]; }
COLORREF CQovSkin::GetToolBarEditBorderHotColor() { return m_colors[QOV_SKIN_TOOLBAR_EDIT_BORDER_HOT]; }
COLORREF CQovSkin::GetSecondLineTextColor() { return m_colors[QOV_SKIN_SECOND_LINE_TEXT]; }
COLORREF CQovSkin::GetToolBarShadowColor() { return m_colors[QOV_SKIN_TOOLBAR_SHADOW]; }
COLORREF CQovSkin::GetToolBarBorderColor() { return m_colors[QOV_SKIN_TOOLBAR_BORDER]; }
COLORREF CQovSkin::GetSplitterColor() { return m_colors[QOV_SKIN_SPLITTER]; }
COLORREF CQovSkin::GetControlBorderColor() { return m_colors[QOV_SKIN_CONTROL_BORDER]; }

std::wstring CQovSkin::GetCustomKey(const std::wstring& item, int index) {
    // Joins the item's name and the general key: item "Tree" with index 21 gives "Tree_Item".
    return item + L"_" + QovGetSkinColorKey(index);
}

COLORREF CQovSkin::GetCustomColor(const std::wstring& item, int index, COLORREF def) {
    // Without a name the key would begin with the underscore and belong to no item.
    if (item.empty()) return def;
    return GetColor(GetCustomKey(item, index), def);
}

// Unlike the table colours, the flags are looked up in the map at each call.
BOOL CQovSkin::IsDrawToolBarBorderTop() { return GetBool(L"DrawToolBarBorderTop", FALSE); }
BOOL CQovSkin::IsDrawControlBorder() { return GetBool(L"DrawControlBorder", FALSE); }

// The process-wide skin

CQovSkin& QovGetSkin() {
    static CQovSkin skin;
    // Read once per process: a changed skin file or skin choice counts from the next start.
    static bool reload = true;
    if (reload) {
        // The result can be ignored, because a failed load has already filled in the system
        // colours.
        skin.Load(QovGetSkinIniFileName());
        reload = false;
    }
    return skin;
}

int QovGetItemDrawState(HWND hwnd, BOOL selected, BOOL hot) {
    // Selection outranks hot, so a selected item under the mouse is drawn as selected. The focus
    // must be on hwnd itself; with the focus on a child window the item counts as selected without
    // focus.
    if (selected) return ::GetFocus() == hwnd ? QOV_ITEM_SELECTED : QOV_ITEM_SELECTED_NO_FOCUS;
    return hot ? QOV_ITEM_HOT : QOV_ITEM_NORMAL;
}

// CQovSkinCustomItem

CQovSkinCustomItem::CQovSkinCustomItem() { ClearColors(); }

void CQovSkinCustomItem::ClearColors() {
    m_windowBackground = m_controlBackground = m_secondLineText = CLR_INVALID;
    for (int i = 0; i < 4; ++i) m_itemBackground[i] = m_itemText[i] = CLR_INVALID;
}

std::wstring CQovSkinCustomItem::GetItemName() { return m_name; }

void CQovSkinCustomItem::SetItemName(const std::wstring& name) {
    m_name = name;
    // The previous item's colours must go before the lookup; with an empty name they stay cleared
    // and the getters fall back to the general skin.
    ClearColors();
    if (name.empty()) return;
    CQovSkin& skin = QovGetSkin();
    m_windowBackground = skin.GetColor(name + L"_WindowBackground", CLR_INVALID);
    m_controlBackground = skin.GetColor(name + L"_ControlBackground", CLR_INVALID);
    // The skins in use spell this one without the underscore.
    m_secondLineText = skin.GetColor(name + L"SecondLineText", CLR_INVALID);
    for (int state = 0; state < 4; ++state) {
        // The state is added to the group's first index, so the keys follow the table: for "Tree",
        // state 2 reads "Tree_ItemSelected".
        m_itemBackground[state] = skin.GetCustomColor(name, QOV_SKIN_ITEM + state, CLR_INVALID);
        m_itemText[state] = skin.GetCustomColor(name, QOV_SKIN_ITEM_TEXT + state, CLR_INVALID);
    }
}

COLORREF CQovSkinCustomItem::GetWindowBackground() {
    // The fallback is fetched at each call and not stored, so m_windowBackground keeps telling
    // whether the item has a colour of its own.
    return m_windowBackground != CLR_INVALID ? m_windowBackground : QovGetSkin().GetWindowColor();
}

COLORREF CQovSkinCustomItem::GetControlBackground() {
    return m_controlBackground != CLR_INVALID ? m_controlBackground : QovGetSkin().GetControlColor();
}

COLORREF CQovSkinCustomItem::GetSecondLineText() {
    return m_secondLineText != CLR_INVALID ? m_secondLineText : QovGetSkin().GetSecondLineTextColor();
}

COLORREF CQovSkinCustomItem::GetItemBackground(int state) {
    // Clamped to 0..3 first, because the same index reads the item's own array of four and then
    // selects the skin's colour.
    const int i = StateIndex(0, state);
    return m_itemBackground[i] != CLR_INVALID ? m_itemBackground[i] : QovGetSkin().GetItemColor(i);
}

COLORREF CQovSkinCustomItem::GetItemTextColor(int state) {
    const int i = StateIndex(0, state);
    return m_itemText[i] != CLR_INVALID ? m_itemText[i] : QovGetSkin().GetItemTextColor(i);
}
