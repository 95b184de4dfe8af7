/* A program that only leaves a trace: started, it writes the file
   "<its own path>.ran", holding its command line (UTF-16), and ends. With an argument it first loads the DLL of
   that name the ordinary way, with the system's default search, as a program
   that never narrows it would. The tests put it where a planted program or a
   stand-in of a system program would be. */
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    wchar_t path[MAX_PATH + 16];
    const DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    if (argc > 1)
        LoadLibraryW(argv[1]);
    if (length == 0 || length >= MAX_PATH)
        return 1;
    lstrcpyW(path + length, L".ran");
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    const wchar_t* line = GetCommandLineW();
    DWORD written = 0;
    WriteFile(file, line, (DWORD)(lstrlenW(line) * sizeof(wchar_t)), &written, NULL);
    CloseHandle(file);
    return 0;
}
