// Startup benchmark: the time from starting Lumaret with one argument (no
// splash) until its main window is visible, against a themed baseline program
// that opens a window of the same client size with one button, interleaved in
// one run.
//
//   startup_bench [rounds] [lumaret.exe] [empty_window.exe] [photo lumaret.exe] [large folder lumaret.exe]
//
// Defaults: 20 rounds, ..\lumaret.exe and empty_window.exe relative to this
// program's folder (the build's layout). Each start is timed until a visible
// top-level window of the expected class belongs to the new process; the
// process is then ended (TerminateProcess on its own handle), so no close
// prompt is involved. "startup ratio: X.XX" is the median of Lumaret's times
// over the median of the baseline's. With a fourth program (a copy of Lumaret
// beside a "Photos" folder of camera-size photos) it is timed in the same
// rounds, and "photo startup ratio: X.XX" is its median over that of Lumaret
// with the first program's pictures; a fifth (a copy beside a "Photos" folder
// of 3,000 small pictures) gives "large folder startup ratio: X.XX" the same
// way.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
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

void DescribePictures(const Program& program) {
    const std::wstring photos = program.exe.substr(0, program.exe.find_last_of(L'\\')) + L"\\Photos";
    const DWORD attributes = GetFileAttributesW(photos.c_str());
    const bool withBanner = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    std::printf("%s: %ls (%s)\n", program.label, program.exe.c_str(),
                withBanner ? "with a \"Photos\" folder: banner shown" : "no \"Photos\" folder: banner hidden");
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 20;
    const std::wstring here = FolderOfThisProgram();
    Program lumaret{"lumaret", argc > 2 ? argv[2] : here + L"\\..\\lumaret.exe", kMainWindowClass, {}};
    Program empty{"themed empty window", argc > 3 ? argv[3] : here + L"\\empty_window.exe", kEmptyWindowClass, {}};
    Program photos{"lumaret with photos", argc > 4 ? argv[4] : L"", kMainWindowClass, {}};
    Program large{"lumaret with 3000 pictures", argc > 5 ? argv[5] : L"", kMainWindowClass, {}};
    std::vector<Program*> programs = {&lumaret, &empty};
    // Each compared with Lumaret on the demo set, under the name of its ratio.
    const std::pair<Program*, const char*> compared[] = {{&photos, "photo startup ratio"},
                                                         {&large, "large folder startup ratio"}};
    for (const auto& [program, ratioName] : compared) {
        if (!program->exe.empty()) {
            programs.push_back(program);
        }
    }
    for (const Program* program : programs) {
        if (!FileExists(program->exe)) {
            std::fprintf(stderr, "missing %ls\n", program->exe.c_str());
            return 2;
        }
    }
    for (const Program* program : programs) {
        if (program->windowClass == kMainWindowClass) {
            DescribePictures(*program);
        }
    }

    // One start of each first, not counted: the first start loads what later
    // starts find in the cache.
    for (const Program* program : programs) {
        if (TimeOneStart(*program) < 0) {
            return 1;
        }
    }
    for (int round = 0; round < rounds; ++round) {
        // Rotate which goes first, so a drift of the machine falls on all.
        std::rotate(programs.begin(), programs.begin() + 1, programs.end());
        for (Program* program : programs) {
            const double ms = TimeOneStart(*program);
            if (ms < 0) {
                return 1;
            }
            program->millis.push_back(ms);
        }
        std::printf("round %2d:", round + 1);
        for (const Program* program : {&lumaret, &empty, &photos, &large}) {
            if (!program->millis.empty()) {
                std::printf(" %s %.1f ms;", program->label, program->millis.back());
            }
        }
        std::printf("\n");
    }
    for (const Program* program : {&lumaret, &empty, &photos, &large}) {
        if (!program->millis.empty()) {
            std::printf("%s median: %.1f ms (%d starts)\n", program->label, Median(program->millis), rounds);
        }
    }
    const double lumaretMedian = Median(lumaret.millis);
    std::printf("startup ratio: %.2f\n", lumaretMedian / Median(empty.millis));
    for (const auto& [program, ratioName] : compared) {
        if (!program->millis.empty()) {
            std::printf("%s: %.2f\n", ratioName, Median(program->millis) / lumaretMedian);
        }
    }
    return 0;
}
