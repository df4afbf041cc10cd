// Times the text decoder on 10 MB of each common kind of file against one bare system conversion
// (memcpy for UTF-16) of the same bytes, and prints the ratio. Run by hand; the goal is 2.0 or less.
// "warm" writes into memory used before (a reused string, a reused target buffer); "cold" into fresh
// memory on both sides, where first-touch page faults weigh in equally.
#include "benchmarks/bench_clock.h"
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/QovTextFile.h"

namespace {

constexpr size_t kTarget = 10 * 1024 * 1024;
constexpr int kRounds = 15;

double Now() { return QovBenchNow(); }

// Lines of mixed text with CR LF breaks, as a task list or INI file holds them.
std::wstring SampleChunk() {
    return L"[Common]\r\n"
           L"Title=Weekly review of the caf\x00E9 accounts and the na\x00EFve budget\r\n"
           L"Item0=Call the plumber about the leaking tap in the kitchen\r\n"
           L"Item1=\x00C9t\x00E9: r\x00E9server la salle pour la r\x00E9union\r\n"
           L"Item2=Buy stamps, envelopes and a new stapler for the office\r\n"
           L"Note=Stra\x00DF" L"e 12, M\x00FCnchen \x2014 ask for the \x00BD price offer\r\n";
}

std::string Encode(const std::wstring& text, UINT codePage) {
    if (codePage == 1200) return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    const int n = ::WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(size_t(n), '\0');
    ::WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), out.data(), n, nullptr,
                          nullptr);
    return out;
}

// The mark, then the encoded chunk repeated up to 10 MB.
std::string MakeFile(const std::string& mark, UINT codePage) {
    const std::string chunk = Encode(SampleChunk(), codePage);
    std::string bytes = mark;
    bytes.reserve(kTarget + chunk.size());
    while (bytes.size() < kTarget) bytes += chunk;
    return bytes;
}

// Both sides start from the same state: the bytes just copied into the input buffer, as after
// reading a file.
void Run(const char* name, const std::string& bytes, size_t markSize, UINT codePage) {
    std::vector<char> buffer(bytes.size() + 4);
    auto fill = [&] {
        std::memcpy(buffer.data(), bytes.data(), bytes.size());
        std::memset(buffer.data() + bytes.size(), 0, 4);
    };
    const size_t bodySize = bytes.size() - markSize;
    const size_t units = codePage == 1200 ? bodySize / 2 : bodySize;
    auto bare = [&](wchar_t* target) {
        const char* body = buffer.data() + markSize;
        const double t0 = Now();
        if (codePage == 1200)
            std::memcpy(target, body, bodySize);
        else
            ::MultiByteToWideChar(codePage, 0, body, int(bodySize), target, int(units));
        return Now() - t0;
    };
    auto decode = [&](std::wstring& text) {
        const double t0 = Now();
        QovDecodeText(buffer.data(), bytes.size(), text, 0, 0, L"bench.txt");
        return Now() - t0;
    };

    std::vector<wchar_t> reused(units);
    std::wstring text;
    fill();
    bare(reused.data());
    fill();
    decode(text);
    double bareWarm = 1e9, bareCold = 1e9, decodeWarm = 1e9, decodeCold = 1e9;
    for (int i = 0; i < kRounds; ++i) {
        fill();
        bareWarm = std::min(bareWarm, bare(reused.data()));
        fill();
        decodeWarm = std::min(decodeWarm, decode(text));
        fill();
        {
            const double t0 = Now();
            std::unique_ptr<wchar_t[]> fresh(new wchar_t[units]);
            const double t = bare(fresh.get());
            bareCold = std::min(bareCold, t + (Now() - t0 - t));
        }
        fill();
        {
            std::wstring fresh;
            decodeCold = std::min(decodeCold, decode(fresh));
        }
    }

    std::printf("%-19s %5.1f MB  warm: bare %7.2f ms, decoder %7.2f ms, ratio %.2f   "
                "cold: bare %7.2f ms, decoder %7.2f ms, ratio %.2f   (%zu chars)\n",
                name, bytes.size() / 1048576.0, bareWarm * 1e3, decodeWarm * 1e3,
                decodeWarm / bareWarm, bareCold * 1e3, decodeCold * 1e3, decodeCold / bareCold,
                text.size());
}

}  // namespace

int main() {
    const UINT acp = ::GetACP();
    std::printf("ANSI code page %u, best of %d rounds\n", acp, kRounds);
    Run("UTF-16LE with mark", MakeFile("\xFF\xFE", 1200), 2, 1200);
    Run("UTF-8 with mark", MakeFile("\xEF\xBB\xBF", CP_UTF8), 3, CP_UTF8);
    Run("ANSI without mark", MakeFile("", acp), 0, acp);
    return 0;
}
