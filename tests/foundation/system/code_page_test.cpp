/*
 * Compares the mapping from GDI character sets to code pages with what the system's MLang
 * component reports. The direct lookup, the loaded table and MLang must agree for three character
 * sets, and a character set absent from the table must give 0.
 */
#include "foundation/QovSystem.h"

#include "winlayer/com.h"

#include <gtest/gtest.h>

#include <mlang.h>

namespace {
const IID kIID_IMultiLanguage = {0x275c23e1, 0x3747, 0x11d0, {0x9f, 0xea, 0x00, 0xaa, 0x00, 0x3f, 0x86, 0x46}};
}  // namespace

TEST(CodePages, CharsetTable) {
    EXPECT_EQ(QovGdiCharsetToCodePage(ANSI_CHARSET), ::GetACP());

    // Declared before mlang and therefore destroyed after it, once the interface has been
    // released.
    CQovComInit com;
    std::map<BYTE, UINT> table;
    ASSERT_TRUE(QovLoadCharsetCodePages(table));
    ComPtr<IMultiLanguage> mlang;
    ASSERT_HRESULT_SUCCEEDED(::CoCreateInstance(CLSID_CMultiLanguage, nullptr, CLSCTX_INPROC_SERVER,
                                                kIID_IMultiLanguage,
                                                reinterpret_cast<void**>(mlang.GetAddressOf())));
    // Which code page comes first is the system's; it must belong to the character set asked for.
    for (BYTE charset : {BYTE(SHIFTJIS_CHARSET), BYTE(GREEK_CHARSET), BYTE(RUSSIAN_CHARSET)}) {
        UINT cp = QovGdiCharsetToCodePage(charset);
        ASSERT_NE(cp, 0u) << int(charset);
        // Indexing adds a 0 entry for a missing character set, which cannot equal cp because that
        // was just checked to be nonzero.
        EXPECT_EQ(table[charset], cp);
        MIMECPINFO info = {};
        ASSERT_HRESULT_SUCCEEDED(mlang->GetCodePageInfo(cp, &info));
        EXPECT_EQ(info.bGDICharset, charset);
    }
    int unknown = 1;  // 0 is the ANSI character set
    while (unknown < 256 && table.count(static_cast<BYTE>(unknown))) ++unknown;
    // Fails if each value from 1 to 255 has an entry, as no unknown one would be left to try.
    ASSERT_LT(unknown, 256);
    EXPECT_EQ(QovGdiCharsetToCodePage(static_cast<BYTE>(unknown)), 0u);
}
