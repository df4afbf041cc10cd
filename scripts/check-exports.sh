#!/usr/bin/env bash
# The product's libraries are loaded by export name (GetProcAddress): every build must export the
# plain names, without the i686 __stdcall decoration.
set -euo pipefail
root=$1
status=0

export_table() {  # dll
  x86_64-w64-mingw32-objdump -p "$1" | sed -n '/Ordinal\/Name Pointer/,/^$/p'
}

# Every name must be exported undecorated.
check() {  # dll, names...
  local dll=$1; shift
  [ -f "$dll" ] || { echo "check-exports: missing $dll"; status=1; return; }
  local table
  table=$(export_table "$dll")
  for name in "$@"; do
    if ! grep -qE "\] ${name}\$" <<<"$table"; then
      echo "check-exports: $dll does not export $name undecorated"
      status=1
    fi
  done
}

for arch in ${QOV_ARCHS:-x86_64 i686}; do
  check "$root/$arch/bin/MorvekCore.dll" DllGetClassObject DllCanUnloadNow
  check "$root/$arch/bin/QovTools.dll" \
    QovToolsSimpleDecryptStringFromFile QovToolsSimpleEncryptStringToFile QovToolsSetLogFileName \
    QovToolsSetTempPath QovToolsSetSettingsFileName QovToolsSetSkin QovToolsDocument2Html \
    QovToolsDocument2Mht QovToolsDocument2Zip QovToolsCompressHtml2Zip QovToolsHtml2Html \
    QovToolsZip2Html QovToolsHtmlGetContent QovToolsHtml2Text QovToolsHtml2TextAndImage \
    QovToolsRtfText2Html QovToolsRtfFile2Html QovToolsRtfText2Text QovToolsRtfFile2Text \
    QovToolsConvertToHtmlFile QovToolsConvertToHtmlFile2 QovToolsHtmlContentRulesManagerDlg \
    QovToolsHtmlContentRulesDownloadAll QovToolsHtmlContentRulesUploadAll QovToolsExtractTags \
    QovToolsEnumTableCells QovToolsURLDownloadToTempFile QovToolsURLDownloadGetHtmlText \
    QovToolsEnumLinks QovToolsLoadUnicodeTextFromFile QovToolsTagGetAttribute QovToolsTagSetAttribute \
    QovToolsFTSDeleteDocument QovToolsFTSUpdateDocument QovToolsFTSSearchDocument \
    QovToolsFTSOptimizeIndex QovToolsDocumentGetSelection QovToolsShowBubbleWindow \
    QovToolsShowBubbleWindowEx QovToolsShowBubbleWindow2 QovToolsShowBubbleWindow2Ex QovToolsRunScript \
    QovToolsRunScript2 QovToolsParseHtml QovToolsEncrypt_AES256_CBC_PKCS5 \
    QovToolsDecrypt_AES256_CBC_PKCS5 QovToolsEncrypt_RSA QovToolsDecrypt_RSA \
    QovToolsGenerateKeyPair_RSA QovToolsHtml2Mht QovToolsMht2Html QovToolsLoadMime \
    QovToolsCreateMimeMessageCreator QovToolsPDF2Html QovToolsPDF2Text QovToolsCreateHtmlEditor \
    QovToolsScreenCapture QovToolsScreenCaptureToFile QovToolsCreateHtmlDocumentByHtmlText \
    QovToolsCreateHtmlDocumentByHtmlFileName QovToolsHtmlDocumentToHtmlResourceFile \
    QovToolsHtmlResourceFileGetExtInfo QovToolsHtmlResourceFileToHtmlDocument \
    QovToolsHtmlResourceFileClearFiles QovToolsPublishHtml QovToolsSetSecuteText \
    QovToolsHtmlResource2HtmlResource
  check "$root/$arch/bin/MorvekControls.dll" DllGetClassObject DllCanUnloadNow MorvekSelectDataStore \
    MorvekGetTokenFromServer MorvekGetTokenFromServer2 MorvekGetCertFromServer MorvekSetCertToServer MorvekSync \
    MorvekURLDownloadToDocument MorvekCopySelection MorvekClipScreenshot MorvekPasteToQov MorvekImportFiles \
    MorvekTrackDocument MorvekTrackAttachment
done
[ $status -eq 0 ] && echo "check-exports: plain export names in every build"
exit $status
