// Flicker-free painting for a window class: T draws everything in DoPaint(HDC), into a memory
// bitmap that is copied to the screen (or to the DC of WM_PRINTCLIENT) in one piece.
#pragma once

#include <windows.h>

#include "winlayer/gdi.h"
#include "winlayer/msgmap.h"

template <class T>
class CQovDoubleBufferImpl {
public:
    // T paints here; the DC uses client coordinates.
    void DoPaint(HDC) {}

    QOV_BEGIN_MSG_MAP(CQovDoubleBufferImpl)
        QOV_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        QOV_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        QOV_MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
    QOV_END_MSG_MAP()

    // The paint covers the whole area, so erasing first would only flicker.
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }

    LRESULT OnPaint(UINT uMsg, WPARAM wParam, LPARAM, BOOL&) {
        T* pT = static_cast<T*>(this);
        if (wParam) {
            RECT rc{};
            ::GetClientRect(pT->m_hWnd, &rc);
            CQovMemoryDC mem(reinterpret_cast<HDC>(wParam), rc);
            pT->DoPaint(mem);
        } else {
            CQovPaintDC dc(pT->m_hWnd);
            CQovMemoryDC mem(dc, dc.m_ps.rcPaint);
            pT->DoPaint(mem);
        }
        return 0;
    }
};
