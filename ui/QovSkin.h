// The skin: colours and switches of the owner-drawn controls, read once per process from the current
// skin's skin.ini (key=value lines, case-sensitive keys, sections not told apart).
#pragma once

#include <windows.h>

#include <map>
#include <string>

// Number of named colours of the skin; an index below is the colour's number in every call.
constexpr int QOV_SKIN_COLOR_COUNT = 37;

// Colour indexes, in the order of the skin's colour table (plain ints: state numbers are added).
constexpr int QOV_SKIN_WINDOW = 0;
constexpr int QOV_SKIN_WINDOW_TEXT = 1;
constexpr int QOV_SKIN_CONTROL = 2;
constexpr int QOV_SKIN_CONTROL_TEXT = 3;
constexpr int QOV_SKIN_MENUBAR = 4;
constexpr int QOV_SKIN_MENUBAR_HOT = 5;
constexpr int QOV_SKIN_MENUBAR_TEXT = 6;
constexpr int QOV_SKIN_MENUBAR_TEXT_HOT = 7;
constexpr int QOV_SKIN_TOOLBAR = 8;
constexpr int QOV_SKIN_TOOLBAR_BUTTON = 9;          // + button state (9-12)
constexpr int QOV_SKIN_TOOLBAR_BUTTON_BORDER = 13;  // + button state (13-16)
constexpr int QOV_SKIN_TOOLBAR_BUTTON_TEXT = 17;    // + button state (17-20)
constexpr int QOV_SKIN_ITEM = 21;                   // + item state (21-24)
constexpr int QOV_SKIN_ITEM_TEXT = 25;              // + item state (25-28)
constexpr int QOV_SKIN_TOOLBAR_EDIT = 29;
constexpr int QOV_SKIN_TOOLBAR_EDIT_TEXT = 30;
constexpr int QOV_SKIN_TOOLBAR_EDIT_BORDER_HOT = 31;
constexpr int QOV_SKIN_SECOND_LINE_TEXT = 32;
constexpr int QOV_SKIN_TOOLBAR_SHADOW = 33;
constexpr int QOV_SKIN_TOOLBAR_BORDER = 34;
constexpr int QOV_SKIN_SPLITTER = 35;
constexpr int QOV_SKIN_CONTROL_BORDER = 36;

// Tool-bar button states.
constexpr int QOV_BUTTON_NORMAL = 0;
constexpr int QOV_BUTTON_HOT = 1;
constexpr int QOV_BUTTON_DOWN = 2;
constexpr int QOV_BUTTON_DISABLED = 3;
// Item states.
constexpr int QOV_ITEM_NORMAL = 0;
constexpr int QOV_ITEM_HOT = 1;
constexpr int QOV_ITEM_SELECTED = 2;
constexpr int QOV_ITEM_SELECTED_NO_FOCUS = 3;

// Flags of DrawToolBarButton*: what the button shows; ALWAYS_FRAME draws the frame in every state.
constexpr UINT QOV_SKIN_BUTTON_TEXT = 0x1;
constexpr UINT QOV_SKIN_BUTTON_IMAGE = 0x2;
constexpr UINT QOV_SKIN_BUTTON_ALWAYS_FRAME = 0x4;
// Arrow kinds of DrawToolBarButton*: none, a split drop-down part at the right, an arrow after the content.
constexpr int QOV_SKIN_ARROW_NONE = 0;
constexpr int QOV_SKIN_ARROW_SPLIT = 1;
constexpr int QOV_SKIN_ARROW_AFTER = 2;

// The key=value map of a skin file.
class CQovSkinBase {
public:
    // Clears the map and reads the file; FALSE (map empty) when it cannot be read.
    virtual BOOL Load(const std::wstring& file);
    virtual std::wstring GetString(const std::wstring& key);  // "" when absent
    // An absent key or an empty value gives the default in each of these.
    virtual COLORREF GetColor(const std::wstring& key, COLORREF def);  // hexadecimal RRGGBB text
    virtual BOOL GetBool(const std::wstring& key, BOOL def);          // "true" or "1", any case
    virtual int GetInt(const std::wstring& key, int def);

protected:
    std::map<std::wstring, std::wstring> m_values;
};

class CQovSkin : public CQovSkinBase {
public:
    // Resets the colours to their system defaults, then applies the file; FALSE when unreadable
    // (the colours keep their defaults).
    BOOL Load(const std::wstring& file) override;
    // System defaults; colours that copy another take that colour's system default.
    virtual void ResetColors();

    virtual COLORREF GetMenuBarColor(BOOL hot);
    virtual COLORREF GetMenuBarTextColor(BOOL hot);
    virtual COLORREF GetToolBarColor();
    virtual COLORREF GetToolBarButtonColor(int state);
    virtual COLORREF GetToolBarButtonBorderColor(int state);
    virtual COLORREF GetToolBarButtonTextColor(int state);
    virtual COLORREF GetItemColor(int state);
    virtual COLORREF GetItemTextColor(int state);
    virtual COLORREF GetWindowColor();
    virtual COLORREF GetWindowTextColor();
    virtual COLORREF GetControlColor();
    virtual COLORREF GetControlTextColor();
    virtual COLORREF GetToolBarEditColor();
    virtual COLORREF GetToolBarEditTextColor();
    virtual COLORREF GetToolBarEditBorderHotColor();
    virtual COLORREF GetSecondLineTextColor();
    virtual COLORREF GetToolBarShadowColor();
    virtual COLORREF GetToolBarBorderColor();
    virtual COLORREF GetSplitterColor();
    virtual COLORREF GetControlBorderColor();

    // item + "_" + the colour's key ("Tree", 21 -> "Tree_Item").
    virtual std::wstring GetCustomKey(const std::wstring& item, int index);
    // The default for an empty item name, else GetColor(GetCustomKey(item, index), def).
    virtual COLORREF GetCustomColor(const std::wstring& item, int index, COLORREF def);

    // States 1-3 fill with the item colour; other states fill with color unless it is CLR_INVALID.
    virtual void DrawItemBackground(HDC dc, const RECT& rc, int state, BOOL reserved, COLORREF color);
    virtual void DrawToolBarButtonFrame(HDC dc, const RECT& rc, int state);
    virtual void DrawToolBarButtonFrameEx(HDC dc, const RECT& rc, int state, BOOL roundLeft, BOOL roundRight);
    virtual void DrawDownArrow(HDC dc, const RECT& rc, COLORREF color);
    virtual void DrawUpArrow(HDC dc, const RECT& rc, COLORREF color);
    virtual int GetDropDownArrowWidth();
    virtual void DrawToolBarButton(HDC dc, const RECT& rc, const std::wstring& text, UINT flags, int state, int arrowKind);
    virtual void DrawToolBarButtonEx(HDC dc, const RECT& rc, const std::wstring& text, UINT flags, int state, int arrowKind,
                                     BOOL roundLeft, BOOL roundRight);
    // The frame (and drop-down arrow) of a button; text and image are the tool bar's.
    virtual void DrawToolBarButtonColors(HDC dc, const RECT& rc, const std::wstring& text, UINT flags, COLORREF border,
                                         COLORREF background, COLORREF textColor, int state, int arrowKind,
                                         BOOL roundLeft, BOOL roundRight);
    // A one-pixel frame with undrawn corners (rounded) unless a side is square; background
    // CLR_INVALID leaves the inside alone.
    virtual void DrawButtonFrame(HDC dc, const RECT& rc, COLORREF border, COLORREF background, BOOL roundLeft,
                                 BOOL roundRight);
    virtual BOOL IsDrawToolBarBorderTop();
    virtual BOOL IsDrawControlBorder();

    COLORREF GetColorAt(int index) const;  // CLR_INVALID for an index outside the table

protected:
    COLORREF m_colors[QOV_SKIN_COLOR_COUNT] = {};
};

// One control's colours under an item name; every colour the skin file does not give for that item
// falls back to the process-wide skin.
class CQovSkinCustomItem {
public:
    CQovSkinCustomItem();

    virtual std::wstring GetItemName();
    // Stores the name and re-reads the item's colours from QovGetSkin (none for an empty name).
    virtual void SetItemName(const std::wstring& name);
    virtual COLORREF GetWindowBackground();
    virtual COLORREF GetControlBackground();
    virtual COLORREF GetSecondLineText();
    virtual COLORREF GetItemBackground(int state);
    virtual COLORREF GetItemTextColor(int state);

protected:
    void ClearColors();

    std::wstring m_name;
    COLORREF m_windowBackground;
    COLORREF m_controlBackground;
    COLORREF m_secondLineText;
    COLORREF m_itemBackground[4];
    COLORREF m_itemText[4];
};

// The process-wide skin, loaded from QovGetSkinIniFileName on first use; never reloaded.
CQovSkin& QovGetSkin();
// Item state for item colours: selected gives 2 when hwnd has the focus, else 3; otherwise hot 1, else 0.
int QovGetItemDrawState(HWND hwnd, BOOL selected, BOOL hot);
// The key of a colour index ("" outside the table).
std::wstring QovGetSkinColorKey(int index);
