// A client of the installed Torvane, as other programs and the Start menu
// meet it; run by package_test.sh in a Wine prefix where the package was
// installed. Each command prints what it found and ends with 0 when all held.
//
//   package_client class             creates Registry by its class identifier
//                                    and by its ProgID and calls it both ways
//   package_client versions FILE...  the version resource of each file
//   package_client start LINK SECS   starts the target of a shortcut and
//                                    prints the entries of its user list
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>

#include "registry/registry_interface.h"
#include "tests/win32/win_test_support.h"

namespace {

using namespace torvane::wintest;

// Failed checks of the class and versions commands, which turn any count above zero into exit code
// 1. The start command works out its result without it.
int failures = 0;

// Prints and counts a result but does not stop, so one run reports as many findings as it can. A
// caller whose next steps depend on the result has to return by itself.
void check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok) ++failures;
}

std::string utf8(const std::wstring& text) {
    // WideCharToMultiByte treats a length of zero as an error, so empty text is answered before
    // the call.
    if (text.empty()) return {};
    // The first call, without a buffer, returns the number of bytes needed. As the length is
    // passed explicitly, no terminator is counted or written.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

// The started program's process and thread handles, closed however the
// caller leaves.
struct StartedProcess {
    // Zeroed, so that the destructor closes nothing when no process was started. Copying is ruled
    // out because two copies would close the same handles twice.
    PROCESS_INFORMATION info{};
    StartedProcess() = default;
    StartedProcess(const StartedProcess&) = delete;
    StartedProcess& operator=(const StartedProcess&) = delete;
    ~StartedProcess() {
        if (info.hThread) CloseHandle(info.hThread);
        if (info.hProcess) CloseHandle(info.hProcess);
    }
};

// Lives in wmain around the commands, so the COM references they hold as local variables are
// released before CoUninitialize runs.
struct Apartment {
    Apartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~Apartment() { CoUninitialize(); }
};

// A key under HKEY_CURRENT_USER shared by the two class checks: byClassIdentifier writes the
// value, byProgId reads it back and then deletes the key.
constexpr const wchar_t* kProbeKey = L"Software\\Torvane package probe";

// The class through its interface's slots, as Torvane calls it.
void byClassIdentifier() {
    Ref<_Registry> reg;
    const HRESULT created = CoCreateInstance(CLSID_Registry, nullptr, CLSCTX_INPROC_SERVER,
                                             IID__Registry, reg.put_void());
    check(SUCCEEDED(created) && reg, "created by its class identifier");
    if (!reg) return;
    LONG user = 0;
    check(SUCCEEDED(reg->get_HKEY_CURRENT_USER(&user)) && user == static_cast<LONG>(0x80000001),
          "HKEY_CURRENT_USER through the interface");
    Bstr path(kProbeKey), name(L"probe");
    Variant data;
    data.get()->vt = VT_BSTR;
    data.get()->bstrVal = SysAllocString(L"by class identifier");
    reg->regCreate_Key_Value(user, path.get(), name.get(), data.get());
    Variant read;
    reg->regQuery_A_Key(user, path.get(), name.get(), read.put());
    // The type is tested first, because bstrVal is a string only when vt says VT_BSTR. The text
    // read back is also what shows that the write took effect.
    check((*read).vt == VT_BSTR && std::wstring((*read).bstrVal) == L"by class identifier",
          "a value written and read back through the interface");

    // The library loaded is the installed one.
    wchar_t loaded[MAX_PATH] = {};
    // GetModuleHandleW finds only modules already loaded in this process, so this is the copy COM
    // loaded for the object above. The path is printed and not checked; if no such module is
    // found, the line stays empty after the colon.
    HMODULE module = GetModuleHandleW(L"Registry.dll");
    if (module) GetModuleFileNameW(module, loaded, MAX_PATH);
    std::printf("loaded: %s\n", utf8(loaded).c_str());
}

// The class by its ProgID and late binding by member names, as a script
// would call it; the names come from the registered type library.
void byProgId() {
    CLSID found{};
    check(SUCCEEDED(CLSIDFromProgID(L"QuennelRegistryEditor.Registry", &found)) &&
              IsEqualCLSID(found, CLSID_Registry),
          "the ProgID names the class identifier");
    Ref<IDispatch> object;
    check(SUCCEEDED(CoCreateInstance(found, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                     object.put_void())) &&
              object,
          "created by its ProgID");
    if (!object) return;
    Bstr member(L"regQuery_A_Key");
    LPOLESTR names[] = {member.get()};
    DISPID id = 0;
    // The number is checked along with the name, because a client bound early to the type library
    // calls the member by its dispatch identifier, 10, without asking for it.
    check(
        SUCCEEDED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)) && id == 10,
        "regQuery_A_Key found by name");
    // Arguments go in reverse order: root, path, value name.
    VARIANT args[3];
    // VariantInit marks each argument as empty, which VariantClear needs further down: it acts on
    // the type field and must not meet an uninitialized one.
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    VariantInit(&args[2]);
    args[2].vt = VT_I4;
    args[2].lVal = static_cast<LONG>(0x80000001);
    args[1].vt = VT_BSTR;
    args[1].bstrVal = SysAllocString(kProbeKey);
    args[0].vt = VT_BSTR;
    args[0].bstrVal = SysAllocString(L"probe");
    // Three positional arguments and no named ones.
    DISPPARAMS params{args, nullptr, 3, 0};
    Variant result;
    const HRESULT called = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                          &params, result.put(), nullptr, nullptr);
    // Invoke leaves the arguments with the caller, so the two strings allocated above are freed
    // here whether or not the call succeeded.
    for (auto& a : args) VariantClear(&a);
    check(SUCCEEDED(called) && (*result).vt == VT_BSTR &&
              std::wstring((*result).bstrVal) == L"by class identifier",
          "regQuery_A_Key called by name reads what the interface wrote");

    Ref<ITypeLib> library;
    // LoadRegTypeLib finds the file through the registry, so this holds only when the type library
    // is registered and its file can be loaded.
    check(SUCCEEDED(LoadRegTypeLib(LIBID_QuennelRegistryEditor, kRegistryTypeLibMajor,
                                   kRegistryTypeLibMinor, 0, library.put())),
          "the type library loads by its identifier and version");
    if (library) {
        Ref<ITypeInfo> info;
        check(SUCCEEDED(library->GetTypeInfoOfGuid(IID__Registry, info.put())),
              "the interface is described in the registered type library");
    }
    // Comes last because the call by name above still needs the value in this key.
    RegDeleteKeyW(HKEY_CURRENT_USER, kProbeKey);
}

// Prints one line per file, starting at argv[2], after the program and the command. A file without
// a version resource counts as a failure, but the remaining files are still reported.
int versions(int argc, wchar_t** argv) {
    for (int i = 2; i < argc; ++i) {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(argv[i], &ignored);
        std::string data(size, '\0');
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        // The order matters: a size of zero ends the test before the empty buffer is used, and the
        // block must be read before it is queried. Afterwards fixed points into data.
        if (!size || !GetFileVersionInfoW(argv[i], 0, size, data.data()) ||
            !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length)) {
            std::printf("%s: no version resource\n", utf8(argv[i]).c_str());
            ++failures;
            continue;
        }
        // Looks in one fixed translation block, 040904B0. A string that is missing there, or that
        // a file keeps under another translation, is printed as "-".
        auto text = [&](const wchar_t* name) {
            wchar_t query[128];
            swprintf(query, 128, L"\\StringFileInfo\\040904B0\\%ls", name);
            wchar_t* value = nullptr;
            UINT n = 0;
            return VerQueryValueW(data.data(), query, reinterpret_cast<void**>(&value), &n) && value
                       ? utf8(value)
                       : std::string("-");
        };
        // Each half of the version holds two 16-bit numbers, so 0x00010000 and 0x00000004 print as
        // 1.0.0.4. The three strings follow, separated by bars.
        std::printf("%s|%u.%u.%u.%u|%s|%s|%s\n", utf8(argv[i]).c_str(),
                    unsigned{HIWORD(fixed->dwFileVersionMS)},
                    unsigned{LOWORD(fixed->dwFileVersionMS)},
                    unsigned{HIWORD(fixed->dwFileVersionLS)},
                    unsigned{LOWORD(fixed->dwFileVersionLS)}, text(L"FileVersion").c_str(),
                    text(L"ProductVersion").c_str(), text(L"CompanyName").c_str());
    }
    return failures == 0 ? 0 : 1;
}

// Passed through the LPARAM of EnumWindows: the process is what findTopLevel looks for, the window
// is where it leaves its answer, null if there is none.
struct Found {
    DWORD process;
    HWND window = nullptr;
};

// Takes the first visible window of the wanted process whose title is exactly "Torvane". Comparing
// the process keeps the window of another running instance from being taken. Returning FALSE ends
// the enumeration.
BOOL CALLBACK findTopLevel(HWND window, LPARAM data) {
    auto* found = reinterpret_cast<Found*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    if (process == found->process && IsWindowVisible(window) && std::wstring(title) == L"Torvane") {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

// EnumChildWindows visits nested children too, so the list is found even inside another control.
// The first match ends the search.
BOOL CALLBACK findList(HWND child, LPARAM data) {
    wchar_t name[32] = {};
    GetClassNameW(child, name, 32);
    // Compares the whole class name without regard to case; a length of -1 means the text ends at
    // its terminator.
    if (CompareStringOrdinal(name, -1, L"ListBox", -1, TRUE) == CSTR_EQUAL) {
        *reinterpret_cast<HWND*>(data) = child;
        return FALSE;
    }
    return TRUE;
}

// The program as the Start menu starts it: the shortcut's target in the
// shortcut's working folder.
int start(const wchar_t* link, int seconds) {
    Ref<IShellLinkW> shortcut;
    Ref<IPersistFile> file;
    wchar_t target[MAX_PATH] = {}, folder[MAX_PATH] = {};
    // The chain stops at the first failure, so no later step uses an interface that was not
    // obtained. The link must be loaded through IPersistFile before its path can be asked for.
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                shortcut.put_void())) ||
        FAILED(shortcut->QueryInterface(IID_IPersistFile, file.put_void())) ||
        FAILED(file->Load(link, STGM_READ)) ||
        FAILED(shortcut->GetPath(target, MAX_PATH, nullptr, 0))) {
        std::printf("FAILED: the shortcut %s cannot be read\n", utf8(link).c_str());
        return 1;
    }
    // The folder may stay empty. CreateProcessW then gets null below and the program inherits the
    // current folder of this one.
    shortcut->GetWorkingDirectory(folder, MAX_PATH);
    std::printf("target: %s\nfolder: %s\n", utf8(target).c_str(), utf8(folder).c_str());

    // Quoted so that a path with spaces stays one argument. CreateProcessW may write into the
    // command line, hence a modifiable string and not a literal.
    std::wstring command = L"\"" + std::wstring(target) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    StartedProcess started;
    PROCESS_INFORMATION& process = started.info;
    if (!CreateProcessW(target, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder[0] ? folder : nullptr, &startup, &process)) {
        std::printf("FAILED: the target did not start (%lu)\n", GetLastError());
        return 1;
    }
    Found found{process.dwProcessId};
    HWND list = nullptr;
    int entries = 0;
    // Each pass waits up to 100 ms for the process to end, so SECS of 20 gives 200 passes or about
    // 20 seconds, plus the time the searches take. A program that exits early ends the loop at
    // once.
    for (int waited = 0; waited < seconds * 10; ++waited) {
        if (WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) break;
        // Window and list are looked up afresh on every pass, since a handle from an earlier pass
        // may belong to a window that has since been closed or replaced.
        found.window = nullptr;
        EnumWindows(findTopLevel, reinterpret_cast<LPARAM>(&found));
        if (!found.window) continue;
        list = nullptr;
        EnumChildWindows(found.window, findList, reinterpret_cast<LPARAM>(&list));
        entries = list ? static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)) : 0;
        // A list with a single entry does not count as filled yet, so the wait goes on until there
        // are at least two or the time is up.
        if (entries > 1) break;
    }
    for (int i = 0; i < entries; ++i) {
        // The length leaves out the terminator, so one more character is reserved, and an error,
        // which is negative, counts as zero. Windows carries the text of these standard list box
        // messages across the process boundary.
        const auto n = SendMessageW(list, LB_GETTEXTLEN, i, 0);
        std::wstring item(static_cast<size_t>(n > 0 ? n : 0) + 1, L'\0');
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()));
        item.resize(wcslen(item.c_str()));
        std::printf("entry: %s\n", utf8(item).c_str());
    }
    // Posted and not sent, so this program does not hang on the window's handling of the message;
    // the wait below allows 15 seconds for a normal exit.
    if (found.window) PostMessageW(found.window, WM_CLOSE, 0, 0);
    const bool ended = WaitForSingleObject(process.hProcess, 15000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(process.hProcess, 1);
    // Starts as a failure, so that a failed query is not taken for a normal exit.
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    std::printf("window: %s, list entries: %d, ended: %s, exit code: %lu\n",
                found.window ? "found" : "not found", entries, ended ? "yes" : "no", code);
    // Success needs all four: the window, at least two entries, an end without being terminated,
    // and exit code 0.
    return found.window && entries > 1 && ended && code == 0 ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Apartment apartment;
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"class") {
        // Must run before byProgId, which reads the value written here.
        byClassIdentifier();
        byProgId();
        return failures == 0 ? 0 : 1;
    }
    if (command == L"versions") return versions(argc, argv);
    // Exactly four arguments: program, command, link and seconds. Text that is no number becomes 0
    // in _wtoi, so the search loop does not run and the command reports failure.
    if (command == L"start" && argc == 4) return start(argv[2], _wtoi(argv[3]));
    std::fprintf(stderr, "usage: package_client class | versions FILE... | start LINK SECONDS\n");
    return 2;
}
