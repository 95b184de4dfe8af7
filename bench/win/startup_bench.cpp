// Startup benchmark: the time from starting Lumaret with one argument (no
// splash) until its main window is visible, against a minimal program that
// only opens an empty window, interleaved in one run.
//
//   startup_bench [pairs] [lumaret.exe] [empty_window.exe]
//
// Defaults: 20 pairs, ..\lumaret.exe and empty_window.exe relative to this
// program's folder (the build's layout). Each start is timed until a visible
// top-level window of the expected class belongs to the new process; the
// process is then ended (TerminateProcess on its own handle), so no close
// prompt is involved. The last line is "startup ratio: X.XX", the median of
// Lumaret's times over the median of the baseline's.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kMainWindowClass[] = L"TMainForm";
constexpr wchar_t kEmptyWindowClass[] = L"LumaretEmptyWindow";
constexpr DWORD kGiveUpMs = 60000;

struct Program {
    const char* label;
    std::wstring exe;
    const wchar_t* windowClass;
    std::vector<double> millis;
};

std::wstring FolderOfThisProgram() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    folder.resize(folder.find_last_of(L'\\'));
    return folder;
}

bool FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

struct WindowSearch {
    DWORD pid;
    const wchar_t* windowClass;
    bool found;
};

BOOL CALLBACK CheckWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != search->pid || !IsWindowVisible(window)) {
        return TRUE;
    }
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (wcscmp(name, search->windowClass) == 0) {
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

bool HasVisibleWindow(DWORD pid, const wchar_t* windowClass) {
    WindowSearch search{pid, windowClass, false};
    EnumWindows(CheckWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Starts the program with one argument and returns the milliseconds until its
// window is visible; negative when it never showed one.
double TimeOneStart(const Program& program) {
    std::wstring commandLine = L"\"" + program.exe + L"\" /nosplash";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(program.exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info)) {
        std::fprintf(stderr, "cannot start %ls (error %lu)\n", program.exe.c_str(), GetLastError());
        return -1;
    }
    double elapsed = -1;
    for (;;) {
        if (HasVisibleWindow(info.dwProcessId, program.windowClass)) {
            QueryPerformanceCounter(&now);
            elapsed = 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / frequency.QuadPart;
            break;
        }
        QueryPerformanceCounter(&now);
        const double waited = 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / frequency.QuadPart;
        if (WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0 || waited > kGiveUpMs) {
            std::fprintf(stderr, "%s showed no window\n", program.label);
            break;
        }
        Sleep(1);
    }
    TerminateProcess(info.hProcess, 0);
    WaitForSingleObject(info.hProcess, 10000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return elapsed;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const int pairs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 20;
    const std::wstring here = FolderOfThisProgram();
    Program lumaret{"lumaret", argc > 2 ? argv[2] : here + L"\\..\\lumaret.exe", kMainWindowClass, {}};
    Program empty{"empty window", argc > 3 ? argv[3] : here + L"\\empty_window.exe", kEmptyWindowClass, {}};
    for (const Program* program : {&lumaret, &empty}) {
        if (!FileExists(program->exe)) {
            std::fprintf(stderr, "missing %ls\n", program->exe.c_str());
            return 2;
        }
    }
    std::wstring photos = lumaret.exe.substr(0, lumaret.exe.find_last_of(L'\\')) + L"\\Photos";
    const DWORD photosAttributes = GetFileAttributesW(photos.c_str());
    const bool withBanner =
        photosAttributes != INVALID_FILE_ATTRIBUTES && (photosAttributes & FILE_ATTRIBUTE_DIRECTORY);
    std::printf("lumaret: %ls (%s)\n", lumaret.exe.c_str(),
                withBanner ? "with a \"Photos\" folder: banner shown" : "no \"Photos\" folder: banner hidden");

    // One start of each first, not counted: the first start loads what later
    // starts find in the cache.
    if (TimeOneStart(lumaret) < 0 || TimeOneStart(empty) < 0) {
        return 1;
    }
    for (int pair = 0; pair < pairs; ++pair) {
        // Alternate which goes first, so a drift of the machine falls on both.
        Program* order[2] = {&lumaret, &empty};
        if (pair % 2) {
            std::swap(order[0], order[1]);
        }
        for (Program* program : order) {
            const double ms = TimeOneStart(*program);
            if (ms < 0) {
                return 1;
            }
            program->millis.push_back(ms);
        }
        std::printf("pair %2d: lumaret %7.1f ms, empty window %7.1f ms\n", pair + 1, lumaret.millis.back(),
                    empty.millis.back());
    }
    const double lumaretMedian = Median(lumaret.millis);
    const double emptyMedian = Median(empty.millis);
    std::printf("lumaret median: %.1f ms (%d starts)\n", lumaretMedian, pairs);
    std::printf("empty window median: %.1f ms (%d starts)\n", emptyMedian, pairs);
    std::printf("startup ratio: %.2f\n", lumaretMedian / emptyMedian);
    return 0;
}
