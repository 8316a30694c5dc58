// Times Windows programs' starts from inside one Wine process, so that every
// start shares the same wineserver and none pays Wine's own start:
//   vemra_start_time.exe RUNS PROGRAM PEER
// starts PROGRAM and PEER in turn (PROGRAM, PEER, PROGRAM, ...; one start of
// each first, not counted), and times each from CreateProcess until the
// program waits for input with a visible top-level window of its own. Each
// is then closed (WM_CLOSE, ended after a bound) before the next starts.
// Prints each program's median, minimum and maximum in milliseconds and the
// ratio PROGRAM/PEER, median of the pairs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr DWORD StartBoundMs = 60000;
constexpr DWORD CloseBoundMs = 10000;
constexpr int MostRuns = 1000;

struct Search {
    DWORD process;
    HWND window;
};

BOOL CALLBACK FindVisibleWindow(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<Search*>(lParam);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != search->process || !IsWindowVisible(window)) return TRUE;
    search->window = window;
    return FALSE;
}

HWND VisibleWindowOf(DWORD process) {
    Search search{process, nullptr};
    EnumWindows(&FindVisibleWindow, reinterpret_cast<LPARAM>(&search));
    return search.window;
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& frequency) {
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void Close(const PROCESS_INFORMATION& started, HWND window) {
    if (window) PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(started.hProcess, CloseBoundMs) != WAIT_OBJECT_0) {
        TerminateProcess(started.hProcess, 1);
        WaitForSingleObject(started.hProcess, CloseBoundMs);
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
}

// Seconds from the start of `program` to its first visible window once it
// waits for input; negative when it did not show one within the bound.
double TimedStart(const std::wstring& program) {
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    LARGE_INTEGER frequency, begin, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&begin);
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return -1;
    HWND window = nullptr;
    for (;;) {
        WaitForInputIdle(started.hProcess, StartBoundMs);
        window = VisibleWindowOf(started.dwProcessId);
        QueryPerformanceCounter(&now);
        if (window || Seconds(begin, now, frequency) * 1000 > StartBoundMs ||
            WaitForSingleObject(started.hProcess, 0) == WAIT_OBJECT_0)
            break;
        Sleep(1);
    }
    Close(started, window);
    return window ? Seconds(begin, now, frequency) : -1;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintRow(const wchar_t* name, const std::vector<double>& seconds) {
    const auto [least, most] = std::minmax_element(seconds.begin(), seconds.end());
    std::wprintf(L"%-10ls median %8.1f ms  min %8.1f  max %8.1f\n", name, Median(seconds) * 1000, *least * 1000,
                 *most * 1000);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fwprintf(stderr, L"usage: vemra_start_time.exe RUNS PROGRAM PEER\n");
        return 2;
    }
    const int runs = std::wcstol(argv[1], nullptr, 10);
    if (runs < 1 || runs > MostRuns) {
        std::fwprintf(stderr, L"RUNS must be 1 to %d\n", MostRuns);
        return 2;
    }
    const std::wstring program = argv[2], peer = argv[3];
    std::vector<double> programTimes, peerTimes, ratios;
    for (int run = 0; run <= runs; ++run) {
        const double programTime = TimedStart(program);
        const double peerTime = TimedStart(peer);
        if (programTime < 0 || peerTime < 0) {
            std::fwprintf(stderr, L"%ls showed no window\n", programTime < 0 ? program.c_str() : peer.c_str());
            return 1;
        }
        if (run == 0) continue;  // the warm-up pair
        programTimes.push_back(programTime);
        peerTimes.push_back(peerTime);
        ratios.push_back(programTime / peerTime);
    }
    std::wprintf(L"start to a visible, idle window, %d runs each, interleaved\n", runs);
    PrintRow(L"program", programTimes);
    PrintRow(L"peer", peerTimes);
    const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
    std::wprintf(L"program/peer median %.2fx  min %.2f  max %.2f\n", Median(ratios), *least, *most);
    return 0;
}
