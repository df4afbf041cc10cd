// The sync process's broadcasts as a chained message map: each is taken and handed to the window
// class's own handler (T::OnSyncProgress, OnSyncBegin, OnSyncResult with the end's HRESULT and then
// OnSyncEnd, OnSyncStep).
#pragma once

#include <windows.h>

#include "ui/QovRegisteredMessages.h"
#include "winlayer/msgmap.h"

template <class T>
class CMorvekSyncSimpleMessageBase {
public:
    QOV_BEGIN_MSG_MAP(CMorvekSyncSimpleMessageBase)
        QOV_REGISTERED_MESSAGE_HANDLER(::MorvekSyncProgress, OnSyncProgressMessage)
        QOV_REGISTERED_MESSAGE_HANDLER(::MorvekSyncBegin, OnSyncBeginMessage)
        QOV_REGISTERED_MESSAGE_HANDLER(::MorvekSyncEnd, OnSyncEndMessage)
        QOV_REGISTERED_MESSAGE_HANDLER(::MorvekSyncStep, OnSyncStepMessage)
    QOV_END_MSG_MAP()

private:
    T* Self() { return static_cast<T*>(this); }
    LRESULT OnSyncProgressMessage(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
        Self()->OnSyncProgress(wParam, lParam);
        return 0;
    }
    LRESULT OnSyncBeginMessage(UINT, WPARAM, LPARAM, BOOL&) {
        Self()->OnSyncBegin();
        return 0;
    }
    LRESULT OnSyncEndMessage(UINT, WPARAM, LPARAM lParam, BOOL&) {
        Self()->OnSyncResult(static_cast<HRESULT>(lParam));
        Self()->OnSyncEnd();
        return 0;
    }
    LRESULT OnSyncStepMessage(UINT, WPARAM, LPARAM lParam, BOOL&) {
        Self()->OnSyncStep(lParam);
        return 0;
    }
};
