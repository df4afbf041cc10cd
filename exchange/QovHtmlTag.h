// HTML edited as plain text, without a parser: one tag's length, attributes, name and kind, script
// event attributes, the few character entities the library uses, a case-insensitive replace-all and
// insert, delete and shift operations on zero-terminated wide-character buffers.
//
// Buffers: `capacity` is the number of characters the caller's buffer holds, terminator included.
// An operation whose result would not fit answers false and leaves the buffer as it was. The
// replace-all (and the entity functions built on it) and the attribute setter share process-wide
// work buffers: they are not reentrant and must stay on one thread.
#pragma once

#include <cstddef>
#include <string>

#include "foundation/QovTypes.h"

// ---- Tag scanning ----
// A tag text begins at a tag's "<" and may run on past its ">". The double quote and the apostrophe
// both open a quoted stretch that ends at the next occurrence of the same character.

// Characters up to and including the first ">" outside quotes; the whole length when there is none.
int QovHtmlGetTagLength(const wchar_t* tag);
// Index of the attribute's name within the tag, or -1. Names inside quoted values and names that are
// only the start of a longer name are never found.
int QovHtmlFindTagAttribute(const wchar_t* tag, const wchar_t* name);
// The attribute's value with entities decoded; size counts the terminator. False when the attribute
// is missing, has no "=", its quote is not closed, the tag ends inside it or it does not fit.
bool QovHtmlGetTagAttribute(const wchar_t* tag, const wchar_t* name, wchar_t* buffer, size_t size);
// The same for values of up to 4,095 characters.
bool QovHtmlGetTagAttribute(const wchar_t* tag, const wchar_t* name, std::wstring& value);
// Replaces the attribute's value (a quoted value keeps its quote character, with that character in
// the value encoded; an unquoted one becomes double-quoted) or adds ' name="value" ' before the tag's
// end. False when the tag has no end or the changed tag does not fit.
bool QovHtmlSetTagAttribute(wchar_t* tag, size_t capacity, const wchar_t* name, const wchar_t* value);
// Removes the name, its "=" and its value; the white space around stays. False when the attribute
// is missing, has no value, or the value is not closed.
bool QovHtmlRemoveTagAttribute(wchar_t* tag, const wchar_t* name);
// The first script event attribute ("onclick" ...) in lower case; the buffer needs 18 characters.
bool QovHtmlFindEventAttribute(const wchar_t* text, wchar_t* buffer, size_t size);
// The tag's name after "<", white space and one "/"; a longer name is cut to size - 1 characters.
bool QovHtmlGetTagName(const wchar_t* tag, wchar_t* buffer, size_t size);
bool QovHtmlIsClosingTag(const wchar_t* tag);

constexpr int QOV_TAG_NONE = 0;          // shorter than four characters
constexpr int QOV_TAG_CLOSING = 1;       // "</..."
constexpr int QOV_TAG_OPENING = 2;
constexpr int QOV_TAG_SELF_CLOSING = 3;  // ".../>"
int QovHtmlGetTagKind(const wchar_t* tag);

// The first quote character not after a backslash (a stretch in the other quote is skipped); the
// text's start when there is none.
const wchar_t* QovFindClosingQuote(const wchar_t* text, wchar_t quote);
// The first occurrence of ch, where a backslash before one of " ' / \ b f n r t skips both
// characters; the text's start when there is none.
const wchar_t* QovFindCharSkipEscapes(const wchar_t* text, wchar_t ch);
// The earlier of the first blank and the first ">"; null when neither occurs.
const wchar_t* QovFindBlankOrTagEnd(const wchar_t* text);

// ---- Entities and replacement ----

// Every occurrence of find (without regard to case) becomes replace, left to right; a replacement is
// never matched again. False, unchanged, when find is empty or absent or the result does not fit.
bool QovReplaceAllNoCase(wchar_t* buffer, size_t capacity, const wchar_t* find, const wchar_t* replace);
// &lt; &gt; &nbsp; &apos; &quot; &mdash; &middot; and last &amp;, names without regard to case. The
// text only shrinks.
void QovHtmlDecodeEntities(wchar_t* buffer);
// The same entities with case, &amp; before &mdash; and &middot;.
void QovHtmlDecodeEntitiesText(std::wstring& text);
// & < > " blank ' as entities; false, unchanged, when the result does not fit.
bool QovHtmlEncodeEntities(wchar_t* buffer, size_t capacity);
// Only the given quote character (" or ') as its entity; any other character changes nothing.
bool QovHtmlEncodeQuote(wchar_t* buffer, size_t capacity, wchar_t quote);

// ---- In-place buffer helpers ----

// Moves the text from buffer[index] to its end by n characters and terminates it at the new end: to
// the left over the characters before index when n is negative, to the right leaving a gap when
// positive. False, unchanged, when index lies past the text, fewer than -n characters come before it,
// or the moved text would not fit.
bool QovShiftText(wchar_t* buffer, size_t capacity, size_t index, int n);
// Deletes up to count characters at index (nothing when index lies past the text).
void QovDeleteTextAt(wchar_t* buffer, size_t index, size_t count);
// False, unchanged, when index lies past the text or the result does not fit.
bool QovInsertTextAt(wchar_t* buffer, size_t capacity, size_t index, const wchar_t* text);
// Every from becomes to; returns the text's terminator.
wchar_t* QovReplaceCharInPlace(wchar_t* buffer, wchar_t from, wchar_t to);
bool QovStringListContainsNoCase(const std::wstring& text, const QovStringArray& list);
