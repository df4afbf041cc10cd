// Zero-filled heap buffers.
#include "foundation/QovSystem.h"

#include <cstring>
#include <cwchar>
#include <new>

CQovByteBuffer::CQovByteBuffer(size_t size) {
    if (size > 0) Resize(size);
}

CQovByteBuffer::~CQovByteBuffer() { delete[] m_data; }

// Never shrinks. Growing gives a new zeroed block without the old bytes; a request that already
// fits leaves content and m_size alone.
BOOL CQovByteBuffer::Resize(size_t size) {
    if (m_data && m_size >= size) return TRUE;
    if (size == 0) return TRUE;
    BYTE* fresh = new (std::nothrow) BYTE[size]();
    // The old block is freed only after this test, so a failed allocation loses nothing.
    if (!fresh) return FALSE;
    delete[] m_data;
    m_data = fresh;
    m_size = size;
    return TRUE;
}

CQovWideBuffer::CQovWideBuffer(size_t count) {
    if (count != 0) Grow(count);
}

CQovWideBuffer::~CQovWideBuffer() { delete[] m_data; }

size_t CQovWideBuffer::Length() const { return m_data ? std::wcslen(m_data) : 0; }

// Unlike the byte buffer, this keeps its text. TRUE means only that some buffer exists, perhaps
// the old smaller one, so Append checks the capacity again.
BOOL CQovWideBuffer::Grow(size_t count) {
    if (m_data && m_capacity >= count) return TRUE;
    if (count == 0) return m_data != nullptr;
    wchar_t* fresh = new (std::nothrow) wchar_t[count]();
    if (!fresh) return m_data != nullptr;
    // The terminator is not copied; the zero-filled new block supplies it.
    if (m_data) std::memcpy(fresh, m_data, Length() * sizeof(wchar_t));
    delete[] m_data;
    m_data = fresh;
    m_capacity = count;
    return TRUE;
}

BOOL CQovWideBuffer::Append(const wchar_t* text) {
    size_t add = text ? std::wcslen(text) : 0;
    // At least one character, so that an empty first text still leaves room for the terminator.
    if (!m_data && !Grow(add ? add * 2 : 1)) return FALSE;
    size_t length = Length();
    if (length + add >= m_capacity) {
        // Spare room saves later allocations: capacity 10 holding 8 characters, plus 5 more, grows
        // to (10 + 5) * 3 / 2 = 22.
        size_t wanted = (m_capacity + add) * 3 / 2;
        if (wanted < length + add + 1) wanted = length + add + 1;
        if (!Grow(wanted) || m_capacity < length + add + 1) return FALSE;
    }
    if (add) std::memcpy(m_data + length, text, add * sizeof(wchar_t));
    m_data[length + add] = L'\0';
    return TRUE;
}

void CQovWideBuffer::Clear() {
    if (m_data) m_data[0] = L'\0';
}

BOOL CQovWideBuffer::IsEmpty() const { return !m_data || m_data[0] == L'\0'; }
