// The console on Windows: arguments from the wide command line, the answer in
// UTF-8 as bytes, and the password typed with the console's echo off
// (SetConsoleMode).
#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <vector>

#include "access/console.h"
#include "text/unicode.h"

namespace torvane::access {

namespace {

std::string utf8(const wchar_t* text, size_t length) {
    return text::utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

bool isConsole(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// The console's echo off while the password is typed, back on whatever happens.
class EchoOff {
  public:
    explicit EchoOff(HANDLE input) : input_(input) {
        if (GetConsoleMode(input_, &saved_))
            active_ = SetConsoleMode(input_, saved_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
    }
    ~EchoOff() {
        if (active_) {
            SetConsoleMode(input_, saved_);
            std::fputs("\n", stderr);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

  private:
    HANDLE input_;
    DWORD saved_ = 0;
    bool active_ = false;
};

// A line typed on the console, read as the console's wide characters so that
// any letter arrives whatever the console's code page.
std::string readConsoleLine(HANDLE input) {
    EchoOff quiet(input);
    std::wstring line;
    for (;;) {
        wchar_t c = 0;
        DWORD read = 0;
        if (!ReadConsoleW(input, &c, 1, &read, nullptr) || read == 0) break;
        if (c == L'\n') break;
        if (c != L'\r') line += c;
    }
    return utf8(line.data(), line.size());
}

}  // namespace

struct ProgramSetup::State {
    std::vector<std::string> arguments;
    std::vector<char*> pointers;
    UINT outputCodePage = 0;
    bool comStarted = false;
};

ProgramSetup::ProgramSetup(int& argc, char**& argv) : state_(std::make_unique<State>()) {
    int count = 0;
    if (wchar_t** wideArgs = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            state_->arguments.push_back(utf8(wideArgs[i], wcslen(wideArgs[i])));
        LocalFree(wideArgs);
        for (auto& a : state_->arguments) state_->pointers.push_back(a.data());
        state_->pointers.push_back(nullptr);
        argc = count;
        argv = state_->pointers.data();
    }
    // The answer is UTF-8 bytes, on a console as in a file or a pipe.
    _setmode(_fileno(stdout), _O_BINARY);
    state_->outputCodePage = GetConsoleOutputCP();
    if (state_->outputCodePage) SetConsoleOutputCP(CP_UTF8);
    // The settings come through the Registry class, created by its identifier.
    state_->comStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

ProgramSetup::~ProgramSetup() {
    std::fflush(stdout);
    if (state_->outputCodePage) SetConsoleOutputCP(state_->outputCodePage);
    if (state_->comStarted) CoUninitialize();
}

bool errorIsTerminal() {
    return isConsole(STD_ERROR_HANDLE);
}

std::string readSecretLine() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(input, &mode)) return readConsoleLine(input);
    std::string line;
    if (!std::getline(std::cin, line)) line.clear();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace torvane::access
