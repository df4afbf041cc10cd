// Rich text (RTF) read without a word processor: the text with its paragraphs, line breaks and tabs,
// and bold, italic and underline for the page. Fonts, colours, pictures, objects, headers and other
// destinations are left out. Characters come from \'hh bytes in the document's code page (\ansicpg,
// 1252 by default) and from \u, whose stand-in characters are skipped as \uc says.
#pragma once

#include <string>

// The text, paragraphs separated by CR LF. FALSE for a text that does not start with "{\rtf".
bool QovToolsRtfToText(const std::wstring& rtf, std::wstring& text);
// The body of a page: one <p> per paragraph, <br> for line breaks, <b>, <i> and <u>.
bool QovToolsRtfToHtmlBody(const std::wstring& rtf, std::wstring& body);
