/*
 * Keeps an image list together with a map from names to image indexes, so that an icon can be
 * found again by name. Create has to come before any adding, which otherwise gives -1. Icon files
 * are filed under their long path in lower case and loaded only when that name is not yet known,
 * while resource icons take their names from a table. The icons loaded here are destroyed after
 * adding, because the image list holds its own copy of the picture.
 */
#include "ui/QovWindowHelpers.h"

#include "foundation/QovPath.h"
#include "winlayer/strings.h"

BOOL CQovNamedImageList::Create(int cx, int cy) {
    // Indexes kept from an earlier list would point at the wrong images in the new one.
    m_indexes.clear();
    return m_images.Create(cx, cy, ILC_COLOR32 | ILC_MASK, 0, 0);
}

SIZE CQovNamedImageList::IconSize() const {
    int cx = 0, cy = 0;
    // The fallback also covers a list not yet created; a size of 0 would make LoadImageW take the
    // icon's own size.
    if (m_images.IsNull() || !m_images.GetIconSize(&cx, &cy) || cx <= 0 || cy <= 0) return SIZE{16, 16};
    return SIZE{cx, cy};
}

int CQovNamedImageList::AddIcon(HICON icon, const std::wstring& name) {
    if (m_images.IsNull() || !icon) return -1;
    const int index = m_images.AddIcon(icon);
    if (index < 0) return -1;
    // A name added again leads to the newer image; the older one stays in the list, so indexes
    // already handed out still hold.
    m_indexes[name] = index;
    return index;
}

int CQovNamedImageList::FindIcon(const std::wstring& name) const {
    auto it = m_indexes.find(name);
    return it == m_indexes.end() ? -1 : it->second;
}

namespace {
std::wstring IconFileName(const std::wstring& path) { return wstr::Lower(QovGetLongPath(path)); }
}  // namespace

int CQovNamedImageList::FindIconFile(const std::wstring& path) const { return FindIcon(IconFileName(path)); }

int CQovNamedImageList::AddIconFile(const std::wstring& path) {
    const std::wstring name = IconFileName(path);
    const int found = FindIcon(name);
    if (found >= 0) return found;
    const SIZE size = IconSize();
    HICON icon = static_cast<HICON>(::LoadImageW(nullptr, path.c_str(), IMAGE_ICON, size.cx, size.cy, LR_LOADFROMFILE));
    if (!icon) return -1;
    const int index = AddIcon(icon, name);
    ::DestroyIcon(icon);
    return index;
}

BOOL CQovNamedImageList::AddIcons(const QovNamedIconId* table, int count) {
    const SIZE size = IconSize();
    HINSTANCE module = ::GetModuleHandleW(nullptr);
    for (int i = 0; table && i < count; ++i) {
        // A nameless entry is skipped here, while the overload without a count takes it as the end
        // of the table.
        if (!table[i].name) continue;
        HICON icon = static_cast<HICON>(
            ::LoadImageW(module, MAKEINTRESOURCEW(table[i].id), IMAGE_ICON, size.cx, size.cy, LR_DEFAULTCOLOR));
        if (!icon) continue;
        AddIcon(icon, table[i].name);
        ::DestroyIcon(icon);
    }
    return TRUE;
}

BOOL CQovNamedImageList::AddIcons(const QovNamedIconId* table) {
    int count = 0;
    while (table && table[count].name) ++count;
    return AddIcons(table, count);
}
