// Every export of QovTools.dll but the list of its entries (QovGetDllEntries), each as X(<name>)
// for the export "QovTools<name>". The one list of them: the build writes the library's .def from
// these lines (product/QovTools/CMakeLists.txt), and the client looks the same names up
// (kbclient/QovToolsDll.h), so a name cannot be exported in one spelling and looked up in another.
// One X(...) a line: the build reads the lines.
#pragma once

#define QOVTOOLS_EXPORT_LIST(X) \
    X(SetLogFileName) \
    X(SetTempPath) \
    X(SetSettingsFileName) \
    X(SetSkin) \
    X(SimpleDecryptStringFromFile) \
    X(SimpleEncryptStringToFile) \
    X(Document2Html) \
    X(Document2Mht) \
    X(Document2Zip) \
    X(CompressHtml2Zip) \
    X(Html2Html) \
    X(Zip2Html) \
    X(HtmlGetContent) \
    X(Html2Text) \
    X(Html2TextAndImage) \
    X(RtfText2Html) \
    X(RtfFile2Html) \
    X(RtfText2Text) \
    X(RtfFile2Text) \
    X(ConvertToHtmlFile) \
    X(ConvertToHtmlFile2) \
    X(HtmlContentRulesManagerDlg) \
    X(HtmlContentRulesDownloadAll) \
    X(HtmlContentRulesUploadAll) \
    X(ExtractTags) \
    X(EnumTableCells) \
    X(URLDownloadToTempFile) \
    X(URLDownloadGetHtmlText) \
    X(EnumLinks) \
    X(LoadUnicodeTextFromFile) \
    X(TagGetAttribute) \
    X(TagSetAttribute) \
    X(FTSDeleteDocument) \
    X(FTSUpdateDocument) \
    X(FTSSearchDocument) \
    X(FTSOptimizeIndex) \
    X(DocumentGetSelection) \
    X(ShowBubbleWindow) \
    X(ShowBubbleWindowEx) \
    X(ShowBubbleWindow2) \
    X(ShowBubbleWindow2Ex) \
    X(RunScript) \
    X(RunScript2) \
    X(ParseHtml) \
    X(Encrypt_AES256_CBC_PKCS5) \
    X(Decrypt_AES256_CBC_PKCS5) \
    X(Encrypt_RSA) \
    X(Decrypt_RSA) \
    X(GenerateKeyPair_RSA) \
    X(Html2Mht) \
    X(Mht2Html) \
    X(LoadMime) \
    X(CreateMimeMessageCreator) \
    X(PDF2Html) \
    X(PDF2Text) \
    X(CreateHtmlEditor) \
    X(ScreenCapture) \
    X(ScreenCaptureToFile) \
    X(CreateHtmlDocumentByHtmlText) \
    X(CreateHtmlDocumentByHtmlFileName) \
    X(HtmlDocumentToHtmlResourceFile) \
    X(HtmlResourceFileGetExtInfo) \
    X(HtmlResourceFileToHtmlDocument) \
    X(HtmlResourceFileClearFiles) \
    X(PublishHtml) \
    X(SetSecuteText) \
    X(HtmlResource2HtmlResource)
