// Styles of the knowledge base: their names and documents. The database's style list, lookups and
// creation are members of CMorvekDatabase.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "kbclient/MorvekDatabase.h"

std::wstring MorvekGetObjectName(IQovStyle* style);

BOOL MorvekGetStyleDocuments(IQovStyle* style, std::vector<ComPtr<IQovDocument>>& documents);
BOOL MorvekGetStyleDocuments(IQovStyle* style, ComPtr<IDispatch>& documents);
BOOL MorvekGetStyleDocuments(IQovStyle* style, ComPtr<IQovDocumentCollection>& documents);
