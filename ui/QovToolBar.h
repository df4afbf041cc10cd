// Skinned tool bars over the common-controls tool bar: owner-painted and double-buffered, buttons
// with a 16 x 16 image and optional text framed in the skin's button colours when hot, pressed or
// checked, drop-down buttons with a menu, child controls hosted on buttons (one of them stretched
// to the remaining width), and a joined mode in which neighbouring buttons share their borders.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>

#include "winlayer/dblbuf.h"
#include "winlayer/gdi.h"
#include "winlayer/msgmap.h"
#include "winlayer/window.h"

// Display flags of a command.
constexpr UINT QOV_TOOLBAR_DISPLAY_BOLD = 0x1;
constexpr UINT QOV_TOOLBAR_DISPLAY_LABEL = 0x4;       // no frame, text in the disabled text colour
constexpr UINT QOV_TOOLBAR_DISPLAY_IMAGE_ONLY = 0x8;  // neither frame nor text
constexpr UINT QOV_TOOLBAR_DISPLAY_COLOR_BAR = 0x10;  // a bar in the command's colour under the content

// The tip of a command: its string resource (translated), the part after the first line feed when
// there is one, at most 79 characters.
std::wstring QovGetToolBarTipText(UINT id);

// A tool bar window with hosted controls. T is the final window class.
template <class T>
class CQovToolBarCtrlBase : public CQovWindowImpl<T, CQovWindow, CQovWinTraits<0, 0>> {
public:
    QOV_DECLARE_WND_SUPERCLASS(nullptr, TOOLBARCLASSNAMEW)

    BOOL m_bAutoSize = TRUE;  // new buttons get BTNS_AUTOSIZE
    BOOL m_bTopGap = FALSE;
    BOOL m_bBottomGap = FALSE;
    UINT m_nStretchID = 0;  // the button whose hosted control takes the remaining width
    int m_nMinStretchWidth = 24;

    // Appends a button of the given width whose rectangle the child window covers.
    virtual BOOL AddControl(UINT id, int width, HWND child);
    virtual void StretchControl();
    virtual BOOL HasTopGap() { return m_bTopGap; }
    virtual BOOL HasBottomGap() { return m_bBottomGap; }
    virtual BOOL GetItemRect(int index, RECT* rc);
    // Stretches, then moves every child whose control id is a button's command id onto the button.
    virtual void Layout();

    int GetButtonCount() const { return static_cast<int>(this->SendMessage(TB_BUTTONCOUNT)); }
    int CommandToIndex(UINT id) const { return static_cast<int>(this->SendMessage(TB_COMMANDTOINDEX, id)); }
    BOOL GetButton(int index, TBBUTTON* button) const {
        return static_cast<BOOL>(this->SendMessage(TB_GETBUTTON, index, reinterpret_cast<LPARAM>(button)));
    }
    // Appends (position -1) or inserts a button; the text goes to the tool bar's strings.
    BOOL AddButton(UINT id, BYTE style, const std::wstring& text, int image, int position = -1);

    QOV_BEGIN_MSG_MAP(CQovToolBarCtrlBase)
        QOV_MESSAGE_HANDLER(TB_SETBUTTONSIZE, OnLayoutMessage)
        QOV_MESSAGE_HANDLER(TB_SETBITMAPSIZE, OnLayoutMessage)
        QOV_MESSAGE_HANDLER(WM_SETTINGCHANGE, OnLayoutMessage)
        QOV_MESSAGE_HANDLER(WM_SETFONT, OnLayoutMessage)
    QOV_END_MSG_MAP()

protected:
    // Default processing as a flat, transparent bar without drawn arrows, then Layout.
    LRESULT OnLayoutMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&);
};

template <class T>
class CQovToolBarCtrlBaseExImpl : public CQovToolBarCtrlBase<T>, public CQovDoubleBufferImpl<T> {
public:
    CQovFont m_font;
    CQovFont m_fontBold;
    std::map<UINT, UINT> m_displayFlags;
    std::map<UINT, COLORREF> m_colors;
    std::wstring m_strItemName;
    int m_nPressedArrow = -1;  // the button whose drop-down arrow part is being pressed

    CQovToolBarCtrlBaseExImpl();

    virtual void OnCreated();
    virtual void OnDestroying() {}
    virtual void DrawBackground(HDC dc, const RECT& rc) = 0;
    virtual void DrawButtonBackground(HDC dc, int index, UINT contentFlags, int state, int arrowKind) = 0;
    virtual void DrawButton(HDC dc, int index, int state, int arrowKind, HIMAGELIST images, HIMAGELIST disabledImages);
    virtual COLORREF GetButtonTextColor(int index, int state) = 0;
    virtual void SetItemName(const std::wstring& name) { m_strItemName = name; }
    virtual int GetButtonHeight();
    virtual int GetIdealWidth();
    virtual int GetIdealHeightAtLeast(int height);
    virtual int GetIdealHeight();
    virtual int GetWindowHeight() { return GetIdealHeight(); }
    virtual int GetFontBasedHeight(int height);
    virtual void ApplyFontButtonHeight() { SetButtonHeightFromFont(m_font); }
    virtual void SetButtonHeightFromFont(HFONT font);

    UINT GetDisplayFlags(UINT id) const;
    COLORREF GetCommandColor(UINT id) const;
    // The drop-down menu of a button: the first sub-menu of the menu resource, shown under it.
    void ShowDropDownMenu(UINT id, UINT menuId);
    void DoPaint(HDC dc);

    QOV_BEGIN_MSG_MAP(CQovToolBarCtrlBaseExImpl)
        QOV_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        QOV_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        QOV_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        QOV_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        QOV_MESSAGE_HANDLER(WM_SIZE, OnSize)
        QOV_REGISTERED_MESSAGE_HANDLER(SkinChangedMessage(), OnSkinChanged)
        QOV_REGISTERED_MESSAGE_HANDLER(DropDownMenuMessage(), OnDropDownMenuMessage)
        QOV_MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
        QOV_MESSAGE_HANDLER(QOV_OCM_NOTIFY, OnNotify)
        QOV_CHAIN_MSG_MAP(CQovDoubleBufferImpl<T>)
        QOV_CHAIN_MSG_MAP(CQovToolBarCtrlBase<T>)
    QOV_END_MSG_MAP()

protected:
    static UINT SkinChangedMessage();
    static UINT DropDownMenuMessage();
    int HotItem() const { return static_cast<int>(this->SendMessage(TB_GETHOTITEM)); }
    int StateOf(int index, const TBBUTTON& button);

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSkinChanged(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDropDownMenuMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNotify(UINT, WPARAM, LPARAM, BOOL&);
};

// A command tool bar: buttons from a menu resource, the skin's colours, joined mode.
class CQovCommandToolBar
    : public CQovToolBarCtrlBaseExImpl<CQovCommandToolBar> {
public:
    static DWORD GetWndStyle(DWORD style) { return style ? style : 0x5600194C; }
    static DWORD GetWndExStyle(DWORD exStyle) { return exStyle; }

    BOOL m_bJoined = FALSE;
    int m_nTopBorderMode = -1;  // -1 as the skin says, 0 never, 1 always
    CQovFont m_fontArrow;       // "Wingdings 3", height -8
    CQovImageList m_images;

    CQovCommandToolBar();

    // The bar with the buttons of the menu resource's first sub-menu (text as stored, image 0) and
    // the icons in a 16 x 16 image list; null on failure.
    HWND CreateFromMenu(HWND parent, const RECT& rc, UINT menuId, const HICON* icons, int count, UINT ctrlId);
    HWND CreateFromMenu(HWND parent, const RECT& rc, UINT menuId, HICON icon, UINT ctrlId);
    HWND CreateFromMenu(HWND parent, const RECT& rc, UINT menuId, const std::wstring& iconFile, UINT ctrlId);
    HWND CreateFromMenu(HWND parent, const RECT& rc, UINT menuId, const std::wstring& iconFile,
                        const std::wstring& secondIconFile, UINT ctrlId);

    // A bar of one button used as a check box: checked shows image 1.
    BOOL IsChecked() const;
    void SetChecked(BOOL checked);

    virtual BOOL IsDrawTopBorder();
    virtual COLORREF GetTopBorderColor();
    virtual COLORREF GetBackgroundColor();
    virtual COLORREF GetButtonBorderColor(int state);
    virtual COLORREF GetButtonBackgroundColor(int state);

    BOOL GetItemRect(int index, RECT* rc) override;
    void DrawBackground(HDC dc, const RECT& rc) override;
    void DrawButtonBackground(HDC dc, int index, UINT contentFlags, int state, int arrowKind) override;
    COLORREF GetButtonTextColor(int index, int state) override;

    using Base = CQovToolBarCtrlBaseExImpl<CQovCommandToolBar>;
    QOV_BEGIN_MSG_MAP(CQovCommandToolBar)
        QOV_MESSAGE_HANDLER(TB_GETITEMRECT, OnGetItemRect)
        QOV_MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseHot)
        QOV_MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseHot)
        QOV_REGISTERED_MESSAGE_HANDLER(GetBackgroundMessage(), OnGetBackground)
        QOV_MESSAGE_HANDLER(QOV_OCM_COMMAND, OnReflectedCommand)
        QOV_CHAIN_MSG_MAP(Base)
    QOV_END_MSG_MAP()

protected:
    static UINT GetBackgroundMessage();
    LRESULT OnGetItemRect(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseHot(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnGetBackground(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnReflectedCommand(UINT, WPARAM, LPARAM, BOOL&);
};

// A command tool bar whose colours the skin may set per item name; -1 means the skin's own.
class CQovCustomCommandToolBar : public CQovCommandToolBar {
public:
    COLORREF m_clrBackground = CLR_INVALID;
    COLORREF m_clrTopBorder = CLR_INVALID;
    BOOL m_bDrawTopBorder = FALSE;
    COLORREF m_clrButtonBackground[4] = {CLR_INVALID, CLR_INVALID, CLR_INVALID, CLR_INVALID};
    COLORREF m_clrButtonBorder[4] = {CLR_INVALID, CLR_INVALID, CLR_INVALID, CLR_INVALID};
    COLORREF m_clrButtonText[4] = {CLR_INVALID, CLR_INVALID, CLR_INVALID, CLR_INVALID};

    void SetItemName(const std::wstring& name) override;
    BOOL IsDrawTopBorder() override;
    COLORREF GetTopBorderColor() override;
    COLORREF GetBackgroundColor() override;
    COLORREF GetButtonBorderColor(int state) override;
    COLORREF GetButtonBackgroundColor(int state) override;
    COLORREF GetButtonTextColor(int index, int state) override;
};

// A custom tool bar with a shadow line along its bottom.
class CQovFlatToolBarCtrl : public CQovCustomCommandToolBar {
public:
    COLORREF m_clrShadow;
    BOOL m_bBottomLine = FALSE;

    CQovFlatToolBarCtrl();
    void SetItemName(const std::wstring& name) override;
    void SetBottomLine(BOOL bottomLine);
    void DrawBackground(HDC dc, const RECT& rc) override;
    int GetIdealHeight() override;
};

// Instantiated once, in the tool bars' own source.
extern template class CQovToolBarCtrlBase<CQovCommandToolBar>;
extern template class CQovToolBarCtrlBaseExImpl<CQovCommandToolBar>;
