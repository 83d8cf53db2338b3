// Figures for the registry functions over the per-user store, in the call
// patterns of the Registry class: each call opens its own key, does one
// thing and closes the key again. Run
//   <build>/bench/registry_functions_bench
// It works in a temporary configuration directory of its own.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/winreg.h"

namespace {

constexpr const char* kSettings = "Software\\Quennel\\Torvane\\Connection Settings";

void writeSetting(const char* path, const std::string& name, const std::string& text) {
    HKEY key = nullptr;
    RegCreateKeyA(HKEY_CURRENT_USER, path, &key);
    RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
}

// A hive of the given number of values besides the four settings.
void fillHive(int values) {
    static int filled = -1;
    if (filled == values) return;
    std::filesystem::remove_all(std::string(std::getenv("XDG_CONFIG_HOME")) + "/registry");
    for (const char* name : {"server", "alias", "username", "password"}) {
        writeSetting(kSettings, name, std::string(name) + " value");
    }
    for (int i = 0; i < values; ++i) {
        writeSetting("Software\\Other\\Application", "value " + std::to_string(i), "some text");
    }
    filled = values;
}

// regQuery_A_Key: open, size query, data query, close.
void BM_ReadSetting(benchmark::State& state) {
    fillHive(static_cast<int>(state.range(0)));
    char buffer[256];
    for (auto _ : state) {
        HKEY key = nullptr;
        RegOpenKeyA(HKEY_CURRENT_USER, kSettings, &key);
        DWORD kind = 0;
        DWORD size = 0;
        RegQueryValueExA(key, "server", nullptr, &kind, nullptr, &size);
        RegQueryValueExA(key, "server", nullptr, &kind, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(key);
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadSetting)->Arg(0)->Arg(1000);

// regDoes_Key_Exist: open, close.
void BM_KeyExists(benchmark::State& state) {
    fillHive(0);
    for (auto _ : state) {
        HKEY key = nullptr;
        benchmark::DoNotOptimize(RegOpenKeyA(HKEY_CURRENT_USER, kSettings, &key));
        RegCloseKey(key);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyExists);

// regCreate_Key_Value: create (the key exists), set a new text, close; each
// write is on disk before the call returns.
void BM_WriteSetting(benchmark::State& state) {
    fillHive(static_cast<int>(state.range(0)));
    int n = 0;
    for (auto _ : state) writeSetting(kSettings, "server", "server " + std::to_string(++n));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteSetting)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

// The object model's look-up of a class's server: open
// HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32, read its default value,
// close. Registered by the user only (0), by the machine only, as the
// package does (1), or by both, the user's winning (2).
void BM_FindClassServer(benchmark::State& state) {
    const std::string home = std::getenv("XDG_CONFIG_HOME");
    const std::string machine = home + "/machine";
    const std::string classKey = "CLSID\\{449481E0-8F2F-47D2-BD48-834DBB1D9672}\\InprocServer32";
    std::filesystem::remove_all(home + "/registry");
    std::filesystem::remove_all(machine);
    std::filesystem::create_directories(machine);
    if (state.range(0) != 0) {
        std::ofstream(machine + "/HKEY_LOCAL_MACHINE.reg")
            << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Classes\\" << classKey
            << "]\n@=\"/usr/lib/x86_64-linux-gnu/torvane/Registry.so\"\n"
            << "\"ThreadingModel\"=\"Apartment\"\n";
    }
    if (state.range(0) != 1) {
        HKEY key = nullptr;
        RegCreateKeyA(HKEY_CLASSES_ROOT, classKey.c_str(), &key);
        const std::string path = home + "/Registry.so";
        RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>(path.size() + 1));
        RegCloseKey(key);
    }
    char buffer[256];
    HKEY found = nullptr;
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, classKey.c_str(), &found) != ERROR_SUCCESS) {
        state.SkipWithError("the class is not registered");
        return;
    }
    RegCloseKey(found);
    for (auto _ : state) {
        HKEY key = nullptr;
        RegOpenKeyA(HKEY_CLASSES_ROOT, classKey.c_str(), &key);
        DWORD kind = 0, size = sizeof buffer;
        RegQueryValueExA(key, "", nullptr, &kind, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(key);
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindClassServer)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

int main(int argc, char** argv) {
    std::string home = (std::filesystem::temp_directory_path() / "torvane-bench-XXXXXX").string();
    if (!::mkdtemp(home.data())) return 1;
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    ::setenv("TORVANE_MACHINE_REGISTRY_DIR", (home + "/machine").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(home);
    return 0;
}
