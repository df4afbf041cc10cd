/*
 * Turns an argument text into the bubble's settings and holds the limits for its delay and link.
 * Parsing stores the link unchecked, so code that opens it must ask QovToolsIsWebLinkUrl first.
 */
#include "product/QovTools/impl/QovToolsBubbleArgs.h"

#include "foundation/QovCommandLine.h"
#include "foundation/QovLiteral.h"
#include "winlayer/strings.h"

QovToolsBubbleArgs QovToolsParseBubbleArgs(const std::wstring& arguments) {
    QovStringArray items;
    QovParseCommandLine(arguments, items);
    QovToolsBubbleArgs args;
    args.title = QovGetCommandLineValue(items, L"Title");
    args.linkText = QovGetCommandLineValue(items, L"LinkText");
    args.linkUrl = QovGetCommandLineValue(items, L"LinkURL");
    std::wstring color = QovGetCommandLineValue(items, L"Color");
    // Without a colour the field keeps CLR_INVALID, which stands for the default.
    if (!color.empty()) args.color = QovHtmlTextToColor(color);
    args.delaySeconds = QovToolsBubbleDelay(QovGetCommandLineInt(items, L"Delay", 0));
    args.flags = QovGetCommandLineInt(items, L"Flags", 0);
    return args;
}

bool QovToolsIsWebLinkUrl(const std::wstring& url) {
    for (const wchar_t* scheme : {L"http://", L"https://"}) {
        std::wstring_view prefix(scheme);
        if (url.size() > prefix.size() && wstr::StartsWithNoCase(url, prefix)) return true;
    }
    return false;
}

UINT QovToolsBubbleDelay(int seconds) {
    if (seconds <= 0) return kQovToolsBubbleDefaultDelay;
    // 5000 becomes 3600; negatives are already gone, so the cast to UINT keeps the value.
    return seconds > static_cast<int>(kQovToolsBubbleMaxDelay) ? kQovToolsBubbleMaxDelay : static_cast<UINT>(seconds);
}
