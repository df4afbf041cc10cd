// The engine hands out lists as collection objects; the knowledge-base layer works with vectors of
// reference-counted element pointers. Conversions append and never clear; each failure is one log
// line and FALSE, with the elements appended before it kept.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "contracts/MorvekCoreInterfaces.h"
#include "winlayer/com.h"

BOOL MorvekCollectionToVector(IDispatch* collection, std::vector<ComPtr<IQovDocument>>& items);
BOOL MorvekCollectionToVector(IDispatch* collection, std::vector<ComPtr<IQovDocumentAttachment>>& items);
BOOL MorvekCollectionToVector(IDispatch* collection, std::vector<ComPtr<IQovTag>>& items);
BOOL MorvekCollectionToVector(IDispatch* collection, std::vector<ComPtr<IQovStyle>>& items);
BOOL MorvekCollectionToVector(IDispatch* collection, std::vector<ComPtr<IQovFolder>>& items);
BOOL MorvekCollectionToVector(IDispatch* collection, std::vector<ComPtr<IQovDocumentParam>>& items);
BOOL MorvekCollectionToVector(IDispatch* collection, std::vector<ComPtr<IQovCalendarEvent>>& items);

// A new tag collection of the class, created from the library in the program folder without
// registration, holding the tags in order.
BOOL MorvekVectorToCollection(const std::vector<ComPtr<IQovTag>>& tags, REFCLSID clsid,
                              ComPtr<IQovTagCollection>& collection, const std::wstring& dllFileName);
