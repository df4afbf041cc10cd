// A one-connection-at-a-time HTTP server on the loopback address, answering each path with a fixed
// raw response. Enough to download for real on a machine without a network.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <map>
#include <string>

namespace qtest {

// The constructor thread fills the members and then starts one worker, which serves until the
// destructor closes the listener. Clients are answered one after another, so a slow client holds
// up the next.
class LoopbackHttp {
public:
    // path ("/x.txt") -> the whole response, status line and headers included
    explicit LoopbackHttp(std::map<std::string, std::string> responses) : m_responses(std::move(responses)) {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        m_listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        // The port in addr stays zero, so bind picks a free one. getsockname then reads the chosen
        // port back for Url.
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int len = sizeof(addr);
        if (m_listener == INVALID_SOCKET || ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            ::listen(m_listener, 4) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        m_port = ntohs(addr.sin_port);
        // The thread starts last because Serve reads the members set above. An early return leaves
        // m_thread null, which is what Ok tests.
        m_thread = ::CreateThread(nullptr, 0, &LoopbackHttp::Run, this, 0, nullptr);
    }
    ~LoopbackHttp() {
        // Closing the listener ends the accept loop.
        if (m_listener != INVALID_SOCKET) ::closesocket(m_listener);
        if (m_thread) {
            ::WaitForSingleObject(m_thread, 5000);
            ::CloseHandle(m_thread);
        }
        ::WSACleanup();
    }
    // The worker holds a raw pointer to this object, so it must keep its address and have one
    // owner.
    LoopbackHttp(const LoopbackHttp&) = delete;
    LoopbackHttp& operator=(const LoopbackHttp&) = delete;

    bool Ok() const { return m_thread != nullptr; }
    std::wstring Url(const std::wstring& path) const {
        return L"http://127.0.0.1:" + std::to_wstring(m_port) + path;
    }

    // The announced length goes into the header as given, whatever the body's size: ten bytes with
    // 1000 announced make a download that is cut short.
    static std::string Response(const std::string& body, size_t announcedLength) {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(announcedLength) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    static DWORD WINAPI Run(LPVOID self) {
        static_cast<LoopbackHttp*>(self)->Serve();
        return 0;
    }
    void Serve() {
        for (;;) {
            SOCKET s = ::accept(m_listener, nullptr, nullptr);
            if (s == INVALID_SOCKET) return;
            char buf[4096];
            int n = ::recv(s, buf, sizeof(buf) - 1, 0);
            std::string request(buf, n > 0 ? static_cast<size_t>(n) : 0);
            // "GET /path HTTP/1.1"
            size_t start = request.find(' '), end = request.find(' ', start + 1);
            // For "GET /x.txt HTTP/1.1" start is 3 and end is 10, so six characters from index 4
            // give "/x.txt". An empty request gives an empty path.
            std::string path = start == std::string::npos ? "" : request.substr(start + 1, end - start - 1);
            auto it = m_responses.find(path);
            std::string response = it != m_responses.end()
                                       ? it->second
                                       : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            ::send(s, response.data(), static_cast<int>(response.size()), 0);
            ::shutdown(s, SD_BOTH);
            ::closesocket(s);
        }
    }

    std::map<std::string, std::string> m_responses;
    SOCKET m_listener = INVALID_SOCKET;
    unsigned short m_port = 0;
    HANDLE m_thread = nullptr;
};

}  // namespace qtest
