// The product's web addresses, from the identity values [Common] Home and API: the home URL, site
// domain and support mail address, and the web API request URL with its fixed query.
#pragma once

#include <string>

// Home / API with one trailing "/"; empty when not configured (looked up again on the next call).
std::wstring QovGetHomeUrl();
std::wstring QovGetSiteUrl();
std::wstring QovGetSiteDomain();
std::wstring QovGetSupportEmail();
std::wstring QovGetApiBaseUrl();

// The request URL; empty when API is not configured.
std::wstring QovGetApiUrl(const std::wstring& product, const std::wstring& lcid, const std::wstring& version,
                          const std::wstring& command, const std::wstring& argument);
// Opens the request URL in the browser; does nothing when it is empty.
void QovOpenApiUrl(const std::wstring& product, const std::wstring& lcid, const std::wstring& version,
                   const std::wstring& command, const std::wstring& argument);
void QovOpenApiUrlForLcid(const std::wstring& product, int lcid, const std::wstring& version,
                          const std::wstring& command, const std::wstring& argument);
// Downloads the request URL through the browser cache (blocking) and returns the reply's text, or "".
std::wstring QovDownloadApiText(const std::wstring& product, int lcid, const std::wstring& version,
                                const std::wstring& command, const std::wstring& argument);
// The request URL for this product (InnerProductName) with every other value empty.
std::wstring QovGetProductApiUrl();

// Percent-escapes a text as one query value: everything but A-Z a-z 0-9 - _ . ~ becomes %XX of its
// UTF-8 bytes, so "&", "#", "=", "+", "?", "%" and blanks cannot change the query.
std::wstring QovEscapeUrlValue(const std::wstring& text);

// The parts of the above that touch no configuration or machine state.
// The markers %1..%8 are replaced in order over the whole text; the machine's values (version,
// computer name) go in escaped and are not rescanned by later markers.
std::wstring QovBuildApiUrl(const std::wstring& baseUrl, const std::wstring& product, const std::wstring& lcid,
                            const std::wstring& version, const std::wstring& command,
                            const std::wstring& argument, int tickCount, const std::wstring& computerName);
// Lower-cased, "http://" and "www." removed everywhere, "/" trimmed at both ends.
std::wstring QovSiteDomainFromHomeUrl(const std::wstring& homeUrl);
