// Another program holding a file open, for the sharing tests: opens the file named first with
// write access and the sharing named second ("none", "read" or "read_write"), says "held" on its
// output, and keeps the file open until its input ends.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        return 2;
    }
    DWORD share = 0;
    if (std::wcscmp(argv[2], L"read") == 0) {
        share = FILE_SHARE_READ;
    } else if (std::wcscmp(argv[2], L"read_write") == 0) {
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("error %lu\n", GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    char buffer[64];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) &&
           got > 0) {
    }
    CloseHandle(file);
    return 0;
}
