// The Registry library as an in-process class server on this system: its
// registration through the regsvr command, creation by class identifier and
// its failures, and unloading once nothing of it is in use.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>
#include <string>

#include "platform/win32.h"
#include "registry/registry_interface.h"
#include "tests/registry/linux_paths.h"
#include "tests/registry/registry_test_support.h"

namespace torvane::test {
namespace {

// Paths are relative to HKEY_CLASSES_ROOT, the root that keyExists, text and setText work under.
const std::string kClassKey = "CLSID\\{449481E0-8F2F-47D2-BD48-834DBB1D9672}";
const std::string kTypeLibKey = "TypeLib\\{83D4ABA0-4880-4CC9-B0ED-7F577B0BF588}";
const std::string kInterfaceKey = "Interface\\{342CD426-D6A5-41FF-9C57-849748226D59}";

// {0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}: a class no library serves.
constexpr CLSID kOtherClass = {
    0x0F1E2D3C, 0x4B5A, 0x6978, {0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0}};
// The text form of kOtherClass. The two must name the same id: setText registers under this
// spelling, while CoCreateInstance is given the binary one.
const std::string kOtherClassKey = "CLSID\\{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";

// Resolves links and relative parts, so that a path can be compared with the one registration
// stores; a path that cannot be resolved gives an empty string.
std::string realPath(const char* path) {
    char resolved[PATH_MAX];
    return realpath(path, resolved) ? resolved : "";
}

// Any failure to open counts as absent. The key handle starts as null, so it is closed only if the
// open call filled it in.
bool keyExists(const std::string& path) {
    HKEY key = nullptr;
    const bool exists = RegOpenKeyA(HKEY_CLASSES_ROOT, path.c_str(), &key) == ERROR_SUCCESS;
    if (key) RegCloseKey(key);
    return exists;
}

// A text value under HKEY_CLASSES_ROOT without its terminator; "<none>" when absent.
std::string text(const std::string& path, const char* name = "") {
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, path.c_str(), &key) != ERROR_SUCCESS) return "<none>";
    DWORD kind = 0, size = 0;
    std::string value = "<none>";
    if (RegQueryValueExA(key, name, nullptr, &kind, nullptr, &size) == ERROR_SUCCESS &&
        kind == REG_SZ) {
        // The size counts the stored terminator, so the string is cut at the first zero. For "0"
        // stored by setText the size is 2, the buffer receives '0' and a zero, and the result has
        // length 1. Data without a zero keeps its full size.
        value.assign(size, '\0');
        RegQueryValueExA(key, name, nullptr, &kind, reinterpret_cast<LPBYTE>(&value[0]), &size);
        value.resize(value.find('\0') == std::string::npos ? size : value.find('\0'));
    }
    RegCloseKey(key);
    return value;
}

void setText(const std::string& path, const char* name, const std::string& value) {
    HKEY key = nullptr;
    // Creates the key or opens an existing one, so a second setText on the same path replaces the
    // value. A failed ASSERT leaves this helper only; the calling test carries on.
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, path.c_str(), &key), ERROR_SUCCESS);
    // The size passed includes the terminating zero, so even an empty value is stored as one byte.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

bool libraryLoaded() {
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so asking does
    // not load it. A successful call still adds a reference, which must be given back or the probe
    // itself would keep the library loaded.
    void* handle = dlopen(realPath(kRegistryLibrary).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

TEST(RegistryServer, RegsvrWritesTheEntriesAndRemovesThemAgain) {
    const std::string library = realPath(kRegistryLibrary);
    // The command runs as a separate process and inherits XDG_CONFIG_HOME, so the reads below show
    // that the entries reached the store both processes share.
    ASSERT_EQ(runRegsvr("/s", kRegistryLibrary), 0);
    EXPECT_EQ(text(kClassKey), "QuennelRegistryEditor.Registry");
    EXPECT_EQ(text(kClassKey + "\\InprocServer32"), library);
    EXPECT_EQ(text(kClassKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(text(kClassKey + "\\ProgID"), "QuennelRegistryEditor.Registry");
    EXPECT_EQ(text("QuennelRegistryEditor.Registry\\CLSID"),
              "{449481E0-8F2F-47D2-BD48-834DBB1D9672}");
    EXPECT_EQ(text(kTypeLibKey + "\\b.0"), "QuennelRegistryEditor");
    EXPECT_EQ(text(kTypeLibKey + "\\b.0\\0\\win64"), library);
    EXPECT_EQ(text(kTypeLibKey + "\\b.0\\FLAGS"), "0");
    EXPECT_EQ(text(kInterfaceKey), "_Registry");
    EXPECT_EQ(text(kInterfaceKey + "\\ProxyStubClsid32"), "{00020424-0000-0000-C000-000000000046}");
    EXPECT_EQ(text(kInterfaceKey + "\\TypeLib"), "{83D4ABA0-4880-4CC9-B0ED-7F577B0BF588}");
    EXPECT_EQ(text(kInterfaceKey + "\\TypeLib", "Version"), "b.0");

    CLSID byProgId{};
    // Follows the entries from name to class identifier; the creation after it follows them from
    // the identifier to the library file.
    ASSERT_EQ(CLSIDFromProgID(OLESTR("QuennelRegistryEditor.Registry"), &byProgId), S_OK);
    EXPECT_TRUE(byProgId == CLSID_Registry);
    Ref<_Registry> registry;
    EXPECT_EQ(CoCreateInstance(CLSID_Registry, nullptr, CLSCTX_INPROC_SERVER, IID__Registry,
                               registry.outVoid()),
              S_OK);
    registry.reset();

    // Registering twice is harmless; unregistering removes exactly those entries.
    ASSERT_EQ(runRegsvr("/s", kRegistryLibrary), 0);
    ASSERT_EQ(runRegsvr("/u /s", kRegistryLibrary), 0);
    for (const std::string& gone :
         {kClassKey, std::string("QuennelRegistryEditor.Registry"), kTypeLibKey, kInterfaceKey})
        EXPECT_FALSE(keyExists(gone)) << gone;
    // The parent keys must outlive unregistration, since other classes keep their entries under
    // them.
    for (const char* kept : {"CLSID", "TypeLib", "Interface"}) EXPECT_TRUE(keyExists(kept)) << kept;
    EXPECT_EQ(CoCreateInstance(CLSID_Registry, nullptr, CLSCTX_INPROC_SERVER, IID__Registry,
                               registry.outVoid()),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CLSIDFromProgID(OLESTR("QuennelRegistryEditor.Registry"), &byProgId),
              CO_E_CLASSSTRING);
    // Unregistering what is not registered is no failure either.
    EXPECT_EQ(runRegsvr("/u /s", kRegistryLibrary), 0);
}

TEST(RegistryServer, RegsvrSaysWhatItDidUnlessSilent) {
    // Built by hand because runRegsvr discards the output. Without "/s" the command reports on
    // standard output, which popen captures.
    const std::string command = shellQuoted(kRegsvr) + " " + shellQuoted(kRegistryLibrary);
    FILE* output = popen(command.c_str(), "r");
    ASSERT_NE(output, nullptr);
    std::string said;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, output)) said += buffer;
    // pclose returns the wait status, so 0 means a normal exit with status 0.
    EXPECT_EQ(pclose(output), 0);
    EXPECT_EQ(said, "DllRegisterServer in " + std::string(kRegistryLibrary) + " succeeded.\n");
}

TEST(RegistryServer, RegsvrFailsForBadArgumentsAndLibraries) {
    EXPECT_NE(runRegsvr("/s", "/nonexistent/Registry.so"), 0);
    // runRegsvr leaves the options unquoted, so the shell passes these as two separate arguments;
    // the unknown second one must make the command fail.
    EXPECT_NE(runRegsvr("/s /x", kRegistryLibrary), 0);
    // A library that is no class server: the object model itself.
    Dl_info info{};
    // dladdr finds the shared object that holds a given function, which gives the file's path
    // without configuring it. It returns 0 on failure, unlike most calls here.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&SysAllocString), &info), 0);
    EXPECT_NE(runRegsvr("/s", info.dli_fname), 0);
}

TEST(RegistryServer, CreationFailures) {
    // Tests in one process share a store, so an earlier one may have left the class registered.
    // Unregistering succeeds either way and gives a known start.
    ASSERT_EQ(runRegsvr("/u /s", kRegistryLibrary), 0);
    Ref<_Registry> registry;
    EXPECT_EQ(CoCreateInstance(CLSID_Registry, nullptr, CLSCTX_INPROC_SERVER, IID__Registry,
                               registry.outVoid()),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(registry.get(), nullptr);
    // The class is still unregistered here, so E_POINTER shows that the missing out pointer is
    // reported ahead of the failed lookup.
    EXPECT_EQ(
        CoCreateInstance(CLSID_Registry, nullptr, CLSCTX_INPROC_SERVER, IID__Registry, nullptr),
        E_POINTER);

    // Registered, but its library file is gone.
    setText(kOtherClassKey + "\\InprocServer32", "", "/nonexistent/Registry.so");
    // The macro wraps the code as a failing HRESULT: 126 is 0x7E, which gives 0x8007007E. It
    // differs from REGDB_E_CLASSNOTREG because the class entry was found.
    EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, CLSCTX_INPROC_SERVER, IID__Registry,
                               registry.outVoid()),
              HRESULT_FROM_WIN32(126));
    // A library that does not serve the class asked for.
    setText(kOtherClassKey + "\\InprocServer32", "", realPath(kRegistryLibrary));
    // The library now loads, and the refusal comes from its own class lookup, as the direct
    // DllGetClassObject call in the next test also shows.
    EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, CLSCTX_INPROC_SERVER, IID__Registry,
                               registry.outVoid()),
              CLASS_E_CLASSNOTAVAILABLE);

    ASSERT_EQ(runRegsvr("/s", kRegistryLibrary), 0);
    Ref<IUnknown> outer, aggregated;
    ASSERT_EQ(CoCreateInstance(CLSID_Registry, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               outer.outVoid()),
              S_OK);
    // A non-null outer object asks for aggregation, which the class refuses even though it is
    // registered and serves IID_IUnknown.
    EXPECT_EQ(CoCreateInstance(CLSID_Registry, outer.get(), CLSCTX_INPROC_SERVER, IID_IUnknown,
                               aggregated.outVoid()),
              CLASS_E_NOAGGREGATION);
    // The class factory is a separate object, so a created Registry object does not answer for its
    // interface.
    EXPECT_EQ(CoCreateInstance(CLSID_Registry, nullptr, CLSCTX_INPROC_SERVER, IID_IClassFactory,
                               aggregated.outVoid()),
              E_NOINTERFACE);
    // The registration has an InprocServer32 entry and no local server, so asking for that context
    // alone fails as if the class were unregistered.
    EXPECT_EQ(CoCreateInstance(CLSID_Registry, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                               aggregated.outVoid()),
              REGDB_E_CLASSNOTREG);
}

TEST(RegistryServer, CanUnloadOnlyWhenNoObjectOrLockRemains) {
    // Loaded directly, so the exported entry points can be called without any registration or
    // CoCreateInstance.
    void* library = dlopen(kRegistryLibrary, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto getClassObject = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, LPVOID*)>(
        dlsym(library, "DllGetClassObject"));
    auto canUnloadNow = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllCanUnloadNow"));
    ASSERT_NE(getClassObject, nullptr);
    ASSERT_NE(canUnloadNow, nullptr);

    Ref<IClassFactory> factory;
    EXPECT_EQ(getClassObject(kOtherClass, IID_IClassFactory, factory.outVoid()),
              CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(getClassObject(CLSID_Registry, IID_IClassFactory, factory.outVoid()), S_OK);
    // The factory is still held at this point, so a live factory does not count as use. Whoever
    // holds one must release it before closing the library, or lock the server.
    EXPECT_EQ(canUnloadNow(), S_OK);

    Ref<_Registry> first, second;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID__Registry, first.outVoid()), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID__Registry, second.outVoid()), S_OK);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    first.reset();
    // One of the two objects is left, so this tells a real count from a mere flag that the first
    // release would clear.
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    second.reset();
    EXPECT_EQ(canUnloadNow(), S_OK);

    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(canUnloadNow(), S_OK);

    // The counts hold when objects come and go on several threads at once.
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    // Four threads make 500 objects each, 2000 in all, and every odd round adds a lock and unlock
    // pair, 1000 in all. Each object is released at the end of its round, so a single lost update
    // would leave a count off zero and show in the final canUnloadNow.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                Ref<_Registry> object;
                if (factory->CreateInstance(nullptr, IID__Registry, object.outVoid()) != S_OK)
                    ++failures;
                if (i % 2) factory->LockServer(TRUE), factory->LockServer(FALSE);
            }
        });
    }
    // The threads use the factory and the failure counter by reference, so all must end before
    // either is checked or released.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(canUnloadNow(), S_OK);
    // The factory's code lives in the library, so its release has to run before dlclose.
    factory.reset();
    dlclose(library);
}

TEST(RegistryServer, UnusedLibraryIsUnloaded) {
    ASSERT_EQ(runRegsvr("/s", kRegistryLibrary), 0);
    // S_OK, as opposed to S_FALSE, means this thread was not initialised before, so the single
    // CoUninitialize below is the one that balances it.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_FALSE(libraryLoaded());
    Ref<_Registry> registry;
    ASSERT_EQ(CoCreateInstance(CLSID_Registry, nullptr, CLSCTX_INPROC_SERVER, IID__Registry,
                               registry.outVoid()),
              S_OK);
    EXPECT_TRUE(libraryLoaded());
    CoFreeUnusedLibraries();
    EXPECT_TRUE(libraryLoaded());  // an object still lives
    registry.reset();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(libraryLoaded());

    // Loaded again on demand; the last CoUninitialize frees it too.
    ASSERT_EQ(CoCreateInstance(CLSID_Registry, nullptr, CLSCTX_INPROC_SERVER, IID__Registry,
                               registry.outVoid()),
              S_OK);
    registry.reset();
    // Releasing the last object does not unload the library by itself; that waits for
    // CoFreeUnusedLibraries or, as here, CoUninitialize.
    EXPECT_TRUE(libraryLoaded());
    CoUninitialize();
    EXPECT_FALSE(libraryLoaded());
}

// The machine's registration as the package makes it: the library's own
// registration, written by machine-registration for an installed copy of
// the library, serves every user with nothing registered of their own; a
// user's registration comes first, and unregistering takes away only the
// user's.
TEST(RegistryServer, TheMachinesRegistrationServesAUserWithNoneOfTheirOwn) {
    // A user's registration would hide the machine's, so it has to go first.
    ASSERT_EQ(runRegsvr("/u /s", kRegistryLibrary), 0);
    char pattern[] = "/tmp/torvane-machine-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    // The copy has a path of its own, so the path read back from the registry tells which of the
    // two registrations answered.
    const std::string installed = folder + "/installed/Registry.so";
    ASSERT_EQ(std::system(("mkdir -p " + shellQuoted(folder + "/installed") + " " +
                           shellQuoted(folder + "/registry") + " && cp " +
                           shellQuoted(kRegistryLibrary) + " " + shellQuoted(installed))
                              .c_str()),
              0);
    ASSERT_EQ(std::system((shellQuoted(TORVANE_MACHINE_REGISTRATION_PATH) + " " +
                           shellQuoted(folder + "/registry/HKEY_LOCAL_MACHINE.reg") + " " +
                           shellQuoted(kRegistryLibrary) + " " + shellQuoted(installed))
                              .c_str()),
              0);
    // Set in this process and inherited by the regsvr runs below, so both look at the same machine
    // entries.
    ASSERT_EQ(setenv("TORVANE_MACHINE_REGISTRY_DIR", (folder + "/registry").c_str(), 1), 0);

    // Nothing of the user's own: the machine's entries, naming the installed copy.
    EXPECT_EQ(text(kClassKey + "\\InprocServer32"), installed);
    EXPECT_EQ(text(kTypeLibKey + "\\b.0\\0\\win64"), installed);
    CLSID byName{};
    EXPECT_EQ(CLSIDFromProgID(OLESTR("QuennelRegistryEditor.Registry"), &byName), S_OK);
    EXPECT_TRUE(IsEqualGUID(byName, CLSID_Registry));
    {
        Ref<_Registry> registry;
        ASSERT_EQ(CoCreateInstance(CLSID_Registry, nullptr, CLSCTX_INPROC_SERVER, IID__Registry,
                                   registry.outVoid()),
                  S_OK);
        // This handle exists only if the installed file itself is loaded; cp made a separate file,
        // so the built library cannot be taken for it.
        void* copy = dlopen(installed.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(copy, nullptr) << "not served by the installed copy";
        if (copy) dlclose(copy);
    }
    // The block above has released the object, so the installed copy can be let go before the
    // user's registration takes over.
    CoFreeUnusedLibraries();

    // The user's own registration comes first, and goes again by itself.
    ASSERT_EQ(runRegsvr("/s", kRegistryLibrary), 0);
    EXPECT_EQ(text(kClassKey + "\\InprocServer32"), realPath(kRegistryLibrary));
    ASSERT_EQ(runRegsvr("/u /s", kRegistryLibrary), 0);
    EXPECT_EQ(text(kClassKey + "\\InprocServer32"), installed);
    // The machine's is not the user's to remove.
    EXPECT_EQ(runRegsvr("/u /s", kRegistryLibrary), 5);
    EXPECT_EQ(text(kClassKey + "\\InprocServer32"), installed);

    // Once the variable is gone neither registration is visible, which proves that the entries
    // came from the folder. The folder is removed only after that, and a failure to remove it is
    // ignored.
    ASSERT_EQ(unsetenv("TORVANE_MACHINE_REGISTRY_DIR"), 0);
    EXPECT_EQ(text(kClassKey + "\\InprocServer32"), "<none>");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace torvane::test
