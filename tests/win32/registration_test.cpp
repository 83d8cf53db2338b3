// Registration through regsvr32, as an installer does it, and its removal.
// Register runs before every test that needs the class registered, Unregister
// after all of them (CTest fixtures), so each leaves the registry as it says.
#include <gtest/gtest.h>

#include "registry/registry_interface.h"
#include "tests/win32/win_test_support.h"

namespace torvane::wintest {
namespace {

const std::wstring kClassKey = L"CLSID\\" + guid_text(CLSID_Registry);
const std::wstring kProgIdKey = L"QuennelRegistryEditor.Registry";
const std::wstring kTypeLibKey = L"TypeLib\\" + guid_text(LIBID_QuennelRegistryEditor);
const std::wstring kInterfaceKey = L"Interface\\" + guid_text(IID__Registry);

long regsvr32(const wchar_t* switches) {
    return run_command(L"regsvr32.exe " + std::wstring(switches) + L" \"" + registry_dll_path() +
                       L"\"");
}

TEST(Registration, Register) {
    ASSERT_EQ(regsvr32(L"/s"), 0);

    // The class: the library's own path as in-process server, apartment threaded.
    ValueText server = read_string_value(HKEY_CLASSES_ROOT, kClassKey + L"\\InprocServer32", L"");
    ASSERT_TRUE(server.found);
    EXPECT_TRUE(same_path(server.text, registry_dll_path())) << server.text.c_str();
    ValueText threading =
        read_string_value(HKEY_CLASSES_ROOT, kClassKey + L"\\InprocServer32", L"ThreadingModel");
    EXPECT_EQ(threading.text, L"Apartment");

    // The programmatic identifier leads to the class identifier.
    EXPECT_EQ(read_string_value(HKEY_CLASSES_ROOT, kProgIdKey + L"\\CLSID", L"").text,
              guid_text(CLSID_Registry));
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(L"QuennelRegistryEditor.Registry", &clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_Registry));

    // The type library, version 11.0, neutral locale, in the library's file.
    BSTR path = nullptr;
    ASSERT_EQ(QueryPathOfRegTypeLib(LIBID_QuennelRegistryEditor, kRegistryTypeLibMajor,
                                    kRegistryTypeLibMinor, 0, &path),
              S_OK);
    std::wstring registered_path(path);
    SysFreeString(path);
    EXPECT_TRUE(same_path(registered_path, registry_dll_path())) << registered_path.c_str();

    // The interface is tied to the type library.
    EXPECT_EQ(read_string_value(HKEY_CLASSES_ROOT, kInterfaceKey + L"\\TypeLib", L"").text,
              guid_text(LIBID_QuennelRegistryEditor));
}

TEST(Registration, Unregister) {
    ASSERT_EQ(regsvr32(L"/u /s"), 0);

    EXPECT_FALSE(key_exists(HKEY_CLASSES_ROOT, kClassKey));
    EXPECT_FALSE(key_exists(HKEY_CLASSES_ROOT, kProgIdKey));
    EXPECT_FALSE(key_exists(HKEY_CLASSES_ROOT, kTypeLibKey));
    EXPECT_FALSE(key_exists(HKEY_CLASSES_ROOT, kInterfaceKey));

    // What a caller sees once the class is gone.
    Ref<_Registry> registry;
    EXPECT_EQ(CoCreateInstance(CLSID_Registry, nullptr, CLSCTX_INPROC_SERVER, IID__Registry,
                               registry.put_void()),
              REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(registry);
    CLSID clsid{};
    EXPECT_FALSE(SUCCEEDED(CLSIDFromProgID(L"QuennelRegistryEditor.Registry", &clsid)));
    Ref<ITypeLib> library;
    EXPECT_FALSE(SUCCEEDED(LoadRegTypeLib(LIBID_QuennelRegistryEditor, kRegistryTypeLibMajor,
                                          kRegistryTypeLibMinor, 0, library.put())));

    // Removing what is already gone is no failure, so an uninstaller may repeat it.
    EXPECT_EQ(regsvr32(L"/u /s"), 0);
}

}  // namespace
}  // namespace torvane::wintest
