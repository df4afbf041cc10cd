// A document collection of the library's own: the engine offers no creatable one.
#pragma once

#include <vector>

#include "contracts/MorvekCoreInterfaces.h"
#include "winlayer/com.h"

ComPtr<IQovDocumentCollection> ControlsNewDocumentCollection(const std::vector<ComPtr<IQovDocument>>& documents);
