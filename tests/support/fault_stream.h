// A memory stream that fails on purpose: reads fail once readLimit bytes have been handed out, writes
// stop short once writeLimit bytes have been taken (S_OK with fewer bytes, like a full disk).
#pragma once

#include <windows.h>
#include <objidl.h>

#include <string>

#include "winlayer/com.h"

// Wraps a real memory stream and passes calls on to it, while counting the bytes read and written
// to decide when to fail. The two counts are separate and only grow: seeking back does not give
// any allowance back. Make hands out the stream as a counted COM pointer, and the free functions
// below build an ordinary stream and read any stream to its end.
class FaultStream : public IStream {
public:
    FaultStream(const std::string& bytes, ULONGLONG readLimit, ULONGLONG writeLimit)
        : m_readLimit(readLimit), m_writeLimit(writeLimit) {
        ::CreateStreamOnHGlobal(nullptr, TRUE, m_inner.GetAddressOf());
        ULONG put = 0;
        // The starting bytes go straight to the inner stream, so they use up nothing of
        // writeLimit.
        m_inner->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &put);
        LARGE_INTEGER zero{};
        m_inner->Seek(zero, STREAM_SEEK_SET, nullptr);
    }
    virtual ~FaultStream() = default;
    static ComPtr<IStream> Make(const std::string& bytes, ULONGLONG readLimit, ULONGLONG writeLimit = ~0ull) {
        ComPtr<IStream> s;
        // Attach takes over the reference the object is born with (m_refs is 1); another AddRef
        // here would leak it.
        s.Attach(new FaultStream(bytes, readLimit, writeLimit));
        return s;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** p) override {
        if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
            *p = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *p = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG r = --m_refs;
        if (!r) delete this;
        return r;
    }
    HRESULT STDMETHODCALLTYPE Read(void* b, ULONG n, ULONG* got) override {
        if (got) *got = 0;
        // The requested size counts, not what is left in the stream, and a refused read hands out
        // nothing. With a limit of 10 and 6 bytes read, asking for 4 works but asking for 5 fails.
        if (m_read + n > m_readLimit) return E_FAIL;
        ULONG g = 0;
        HRESULT hr = m_inner->Read(b, n, &g);
        m_read += g;
        if (got) *got = g;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Write(const void* b, ULONG n, ULONG* put) override {
        // With a limit of 10 and 8 bytes written, a write of 5 stores 2 and reports 2; the next
        // one stores 0, still with S_OK. Callers notice only by checking the count.
        ULONGLONG room = m_writeLimit > m_written ? m_writeLimit - m_written : 0;
        ULONG take = n < room ? n : static_cast<ULONG>(room);
        ULONG p = 0;
        HRESULT hr = take ? m_inner->Write(b, take, &p) : S_OK;
        m_written += p;
        if (put) *put = p;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER m, DWORD o, ULARGE_INTEGER* pos) override {
        return m_inner->Seek(m, o, pos);
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER s) override { return m_inner->SetSize(s); }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* s, DWORD f) override { return m_inner->Stat(s, f); }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    ULONG m_refs = 1;
    ComPtr<IStream> m_inner;
    ULONGLONG m_readLimit, m_writeLimit, m_read = 0, m_written = 0;
};

// A new memory stream holding the bytes, positioned at its start.
inline ComPtr<IStream> MemoryStream(const std::string& bytes = std::string()) {
    ComPtr<IStream> s;
    ::CreateStreamOnHGlobal(nullptr, TRUE, s.GetAddressOf());
    ULONG put = 0;
    if (!bytes.empty()) s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &put);
    LARGE_INTEGER zero{};
    // Writing left the position at the end, where a first read would find nothing.
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    return s;
}

// The whole content of a stream, read from its start; the position is left at the end.
inline std::string StreamContent(IStream* s) {
    LARGE_INTEGER zero{};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    std::string out;
    char buf[4096];
    // A failed read ends the loop like the end of the stream does, so the result may be partial.
    // Each request is for 4096 bytes, so a FaultStream with a smaller readLimit gives an empty
    // string.
    ULONG got = 0;
    while (SUCCEEDED(s->Read(buf, sizeof(buf), &got)) && got) out.append(buf, got);
    return out;
}
