// The library as a file: its entry points called directly, without the
// registry or COM's object creation, and its version resource.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "registry/registry_interface.h"
#include "tests/win32/win_test_support.h"

namespace torvane::wintest {
namespace {

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using CanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();
using ServerFn = HRESULT(STDAPICALLTYPE*)();

class LoadedLibrary : public testing::Test {
  protected:
    // Declared before the two pointers below, because members are initialized in order of
    // declaration and both pointers are looked up in this library.
    Library library_{registry_dll_path()};
    GetClassObjectFn get_class_object_ = library_.entry<GetClassObjectFn>("DllGetClassObject");
    CanUnloadNowFn can_unload_now_ = library_.entry<CanUnloadNowFn>("DllCanUnloadNow");

    // A failed assertion here keeps the test body from running, so the tests call both pointers
    // without checking them again.
    void SetUp() override {
        ASSERT_NE(library_.get(), nullptr);
        ASSERT_NE(get_class_object_, nullptr);
        ASSERT_NE(can_unload_now_, nullptr);
    }

    // Asks the library for a fresh class factory reference. A fatal assertion cannot be used in a
    // function that returns a value, so a failure is only recorded here and the callers assert the
    // returned reference themselves.
    Ref<IClassFactory> factory() {
        Ref<IClassFactory> f;
        EXPECT_EQ(get_class_object_(CLSID_Registry, IID_IClassFactory, f.put_void()), S_OK);
        return f;
    }
};

TEST_F(LoadedLibrary, ExportsTheFourServerEntryPoints) {
    // ServerFn serves only for the lookup of all four names: DllGetClassObject takes three
    // arguments, but the pointers are compared with null and not called through this type.
    for (const char* name :
         {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"})
        EXPECT_NE(library_.entry<ServerFn>(name), nullptr) << name;
}

TEST_F(LoadedLibrary, HandsOutAFactoryForTheRegistryClassOnly) {
    Ref<IClassFactory> f;
    // An interface identifier stands where a class identifier belongs: a well-formed identifier
    // that names no class of this library. The refusal must also leave the output reference empty.
    EXPECT_EQ(get_class_object_(IID__Registry, IID_IClassFactory, f.put_void()),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_FALSE(f);

    f = factory();
    ASSERT_TRUE(f);
    Ref<_Registry> first;
    Ref<_Registry> second;
    ASSERT_EQ(f->CreateInstance(nullptr, IID__Registry, first.put_void()), S_OK);
    ASSERT_EQ(f->CreateInstance(nullptr, IID__Registry, second.put_void()), S_OK);
    EXPECT_NE(first.get(), second.get()) << "one new object per creation request";
    LONG hive = 0;
    EXPECT_EQ(first->get_HKEY_CURRENT_USER(&hive), S_OK);
    // LONG is signed, so the cast keeps the 32 bits of 0x80000001 and compares against
    // -2147483647.
    EXPECT_EQ(hive, static_cast<LONG>(0x80000001));
}

TEST_F(LoadedLibrary, CanUnloadOnlyWhenNoObjectAndNoFactoryLockRemains) {
    // The starting point: with nothing made yet the library may go, so each S_FALSE below comes
    // from what this test itself holds.
    EXPECT_EQ(can_unload_now_(), S_OK);

    Ref<_Registry> object;
    {
        // The factory reference ends with this block, so the next check sees the object alone.
        Ref<IClassFactory> f = factory();
        ASSERT_TRUE(f);
        ASSERT_EQ(f->CreateInstance(nullptr, IID__Registry, object.put_void()), S_OK);
    }
    EXPECT_EQ(can_unload_now_(), S_FALSE) << "an object lives";
    // A second reference to the same object through another interface. Resetting the first must
    // not count as the end of the object; only the reset of this one does.
    Ref<IDispatch> same;
    ASSERT_EQ(object->QueryInterface(IID_IDispatch, same.put_void()), S_OK);
    object.reset();
    EXPECT_EQ(can_unload_now_(), S_FALSE) << "the object lives through another reference";
    same.reset();
    EXPECT_EQ(can_unload_now_(), S_OK);

    {
        // The lock is set through one factory reference and undone through another. It has to
        // outlast the reference it was made through, and each LockServer(TRUE) needs its
        // LockServer(FALSE) before unloading is allowed again.
        Ref<IClassFactory> f = factory();
        ASSERT_TRUE(f);
        ASSERT_EQ(f->LockServer(TRUE), S_OK);
    }
    EXPECT_EQ(can_unload_now_(), S_FALSE) << "the factory is locked";
    {
        Ref<IClassFactory> f = factory();
        ASSERT_TRUE(f);
        ASSERT_EQ(f->LockServer(FALSE), S_OK);
    }
    EXPECT_EQ(can_unload_now_(), S_OK);
}

TEST_F(LoadedLibrary, RefusesAggregation) {
    Ref<IClassFactory> f = factory();
    ASSERT_TRUE(f);
    // An ordinary object plays the outer one. IID_IUnknown is the interface COM requires when
    // aggregating, so the refusal is due to the outer object and not to the interface asked for.
    Ref<IUnknown> outer;
    ASSERT_EQ(f->CreateInstance(nullptr, IID_IUnknown, outer.put_void()), S_OK);
    Ref<IUnknown> inner;
    EXPECT_EQ(f->CreateInstance(outer.get(), IID_IUnknown, inner.put_void()),
              CLASS_E_NOAGGREGATION);
    EXPECT_FALSE(inner);
}

class VersionResource : public testing::Test {
  protected:
    void SetUp() override {
        DWORD ignored = 0;
        DWORD size = GetFileVersionInfoSizeW(registry_dll_path().c_str(), &ignored);
        ASSERT_GT(size, 0u);
        data_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(registry_dll_path().c_str(), 0, size, data_.data()));
    }

    // The text of one string entry in the library's first translation.
    ValueText text(const wchar_t* name) {
        // The translation table is an array of such pairs. The length is in bytes, so comparing it
        // with the size of one pair rejects an empty table before the first pair is read.
        struct Translation {
            WORD language;
            WORD code_page;
        }* translation = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation",
                            reinterpret_cast<void**>(&translation), &length) ||
            length < sizeof *translation)
            return {};
        wchar_t query[128];
        // A pair of 0x0409 and 0x04B0 with the name FileVersion gives
        // \StringFileInfo\040904b0\FileVersion.
        swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
                 translation->code_page, name);
        wchar_t* value = nullptr;
        if (!VerQueryValueW(data_.data(), query, reinterpret_cast<void**>(&value), &length))
            return {};
        // An entry that exists but is empty comes back as found with empty text, which sets it
        // apart from a missing entry.
        return {true, value && length ? std::wstring(value) : std::wstring()};
    }

    // The whole version resource, filled by SetUp. VerQueryValueW returns pointers into this
    // buffer and not copies, so it must stay unchanged while a result is in use.
    std::string data_;
};

TEST_F(VersionResource, GivesVersionOnePointZeroPointZeroPointFour) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data_.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof *fixed);
    // The fixed signature that marks a VS_FIXEDFILEINFO structure.
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Each half packs two 16-bit numbers: 0x00010000 is 1 and 0, 0x00000004 is 0 and 4, together
    // 1.0.0.4.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000004u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000004u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

TEST_F(VersionResource, NamesTheLibraryAndMarksItSelfRegistering) {
    const struct {
        const wchar_t* name;
        const wchar_t* text;
    } entries[] = {
        {L"CompanyName", L"Quennel"},   {L"ProductName", L"Registry"},
        {L"InternalName", L"Registry"}, {L"OriginalFilename", L"Registry.dll"},
        {L"FileVersion", L"1.00.0004"}, {L"ProductVersion", L"1.00.0004"},
        {L"OLESelfRegister", L""},
    };
    for (const auto& entry : entries) {
        ValueText value = text(entry.name);
        EXPECT_TRUE(value.found) << entry.name;
        EXPECT_EQ(value.text, entry.text) << entry.name;
    }
    // The counterpart to the empty OLESelfRegister above: an entry that is not there must be
    // reported as not found.
    EXPECT_FALSE(text(L"NoSuchEntry").found);
}

}  // namespace
}  // namespace torvane::wintest
