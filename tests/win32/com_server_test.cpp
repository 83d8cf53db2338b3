// The registered class as callers reach it: created through COM by class
// identifier or programmatic identifier, then called through the interface's
// slots or by member name through IDispatch.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "registry/registry_interface.h"
#include "tests/win32/win_test_support.h"

namespace torvane::wintest {
namespace {

// A key of the test's own under the current user, removed before and after.
const wchar_t kTestKey[] = L"Software\\Quennel\\Torvane Windows Tests\\Com";

// Gives each test a new object, held through its own interface, and a test key that does not exist
// yet. The class must be registered as an in-process server and COM initialised on the thread, or
// creation fails.
class RegisteredClass : public testing::Test {
  protected:
    void SetUp() override {
        // Clears what an interrupted run may have left; the result is ignored because the key is
        // normally absent.
        RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey);
        // A fatal failure here skips the test body, so no test calls through an empty pointer;
        // TearDown still runs.
        ASSERT_EQ(CoCreateInstance(CLSID_Registry, nullptr, CLSCTX_INPROC_SERVER, IID__Registry,
                                   registry_.put_void()),
                  S_OK);
    }
    void TearDown() override {
        registry_.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey);
    }

    Ref<_Registry> registry_;
};

// Asks for IUnknown first, so the other interfaces must come from the object's own QueryInterface.
// It must also refuse one it does not implement, here IClassFactory, with E_NOINTERFACE.
TEST_F(RegisteredClass, IsCreatedByProgrammaticIdentifier) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(L"QuennelRegistryEditor.Registry", &clsid), S_OK);
    Ref<IUnknown> object;
    ASSERT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.put_void()),
        S_OK);
    Ref<_Registry> typed;
    EXPECT_EQ(object->QueryInterface(IID__Registry, typed.put_void()), S_OK);
    Ref<IDispatch> dispatch;
    EXPECT_EQ(object->QueryInterface(IID_IDispatch, dispatch.put_void()), S_OK);
    Ref<IClassFactory> unrelated;
    EXPECT_EQ(object->QueryInterface(IID_IClassFactory, unrelated.put_void()), E_NOINTERFACE);
}

TEST_F(RegisteredClass, PropertiesThroughSlotsGiveTheHiveHandles) {
    using Getter = HRESULT (STDMETHODCALLTYPE _Registry::*)(LONG*);
    // Both arrays are in ascending order of handle value, because one index picks the getter, the
    // expected number and the hive. Reordering one alone breaks the loop.
    const std::array<Getter, 7> getters = {
        &_Registry::get_HKEY_CLASSES_ROOT,     &_Registry::get_HKEY_CURRENT_USER,
        &_Registry::get_HKEY_LOCAL_MACHINE,    &_Registry::get_HKEY_USERS,
        &_Registry::get_HKEY_PERFORMANCE_DATA, &_Registry::get_HKEY_CURRENT_CONFIG,
        &_Registry::get_HKEY_DYN_DATA,
    };
    const std::array<HKEY, 7> hives = {
        HKEY_CLASSES_ROOT,     HKEY_CURRENT_USER,   HKEY_LOCAL_MACHINE, HKEY_USERS,
        HKEY_PERFORMANCE_DATA, HKEY_CURRENT_CONFIG, HKEY_DYN_DATA,
    };
    for (size_t i = 0; i < getters.size(); ++i) {
        LONG value = 0;
        ASSERT_EQ((registry_.get()->*getters[i])(&value), S_OK);
        // Index 2 gives 0x80000002, which as a signed LONG is -2147483646; widened with its sign
        // it equals HKEY_LOCAL_MACHINE.
        EXPECT_EQ(value, static_cast<LONG>(0x80000000u + i));
        // The Long becomes the platform's handle by sign extension.
        EXPECT_EQ(reinterpret_cast<HKEY>(static_cast<LONG_PTR>(value)), hives[i]);
    }
}

TEST_F(RegisteredClass, SavesAndLoadsSettingsThroughSlots) {
    // The calls the program makes to save its settings, then to load them.
    LONG hkcu = 0;
    ASSERT_EQ(registry_->get_HKEY_CURRENT_USER(&hkcu), S_OK);
    Bstr key(kTestKey);
    // Starts as the opposite of the expected answer, so the check fails if the method leaves it
    // unwritten.
    VARIANT_BOOL exists = VARIANT_TRUE;
    ASSERT_EQ(registry_->regDoes_Key_Exist(hkcu, key.get(), &exists), S_OK);
    EXPECT_EQ(exists, VARIANT_FALSE);
    Variant created;
    ASSERT_EQ(registry_->regCreate_A_Key(hkcu, key.get(), created.put()), S_OK);
    EXPECT_EQ((*created).vt, VT_EMPTY);
    ASSERT_EQ(registry_->regDoes_Key_Exist(hkcu, key.get(), &exists), S_OK);
    EXPECT_EQ(exists, VARIANT_TRUE);

    Bstr name(L"server");
    Bstr text(L"  sql01\\crm  ");
    Variant data;
    data.get()->vt = VT_BSTR;
    // A separate copy, because the variant and the Bstr must not both own one string.
    data.get()->bstrVal = SysAllocString(text.get());
    ASSERT_EQ(registry_->regCreate_Key_Value(hkcu, key.get(), name.get(), data.get()), S_OK);
    EXPECT_EQ((*data).vt, VT_BSTR) << "the data variant is not changed";
    EXPECT_STREQ((*data).bstrVal, L"  sql01\\crm  ");

    // Written in the ANSI form, trimmed and terminated, as REG_SZ.
    DWORD kind = 0;
    char stored[64] = {};
    DWORD size = sizeof stored;
    HKeyRef opened;
    // Reads through the Windows API instead of the class, so a mistake shared by its writing and
    // reading cannot hide.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, opened.put()), 0);
    ASSERT_EQ(RegQueryValueExA(opened.get(), "server", nullptr, &kind,
                               reinterpret_cast<BYTE*>(stored), &size),
              0);
    EXPECT_EQ(kind, static_cast<DWORD>(REG_SZ));
    // Nine characters of sql01\crm and the terminating zero, one byte each in the ANSI form.
    EXPECT_EQ(size, 10u);
    EXPECT_STREQ(stored, "sql01\\crm");

    Variant loaded;
    ASSERT_EQ(registry_->regQuery_A_Key(hkcu, key.get(), name.get(), loaded.put()), S_OK);
    ASSERT_EQ((*loaded).vt, VT_BSTR);
    EXPECT_STREQ((*loaded).bstrVal, L"sql01\\crm");
}

// Calls one member by name, the arguments given first to last.
class ByName {
  public:
    // Keeps the pointer without adding a reference, so the caller's Ref must outlive this object.
    explicit ByName(IDispatch* dispatch) : dispatch_(dispatch) {}

    HRESULT id_of(const wchar_t* member, DISPID* id) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(member)};
        return dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
    }

    // Looks up the identifier first and returns that failure without invoking. The flags choose
    // between a property read and a method call; the member's return value arrives in result.
    HRESULT call(const wchar_t* member, WORD flags, std::initializer_list<VARIANT*> arguments,
                 VARIANT* result) {
        DISPID id = DISPID_UNKNOWN;
        HRESULT hr = id_of(member, &id);
        if (FAILED(hr)) return hr;
        // DISPPARAMS holds the arguments last to first.
        std::vector<VARIANT> reversed;
        // Stepping back before reading never touches end(), and an empty list gives no rounds.
        // Root, key, name become name, key, root. The VARIANT structures are copied as they are,
        // so strings stay owned by the caller and the vector frees none.
        for (auto it = arguments.end(); it != arguments.begin();) reversed.push_back(**--it);
        DISPPARAMS parameters{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        EXCEPINFO exception{};
        UINT bad_argument = 0;
        return dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters, result,
                                 &exception, &bad_argument);
    }

  private:
    IDispatch* dispatch_;
};

VARIANT long_arg(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT text_arg(BSTR value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = value;  // borrowed: the caller's Bstr frees it
    return v;
}

TEST_F(RegisteredClass, NamesHaveDispatchIdentifiersOneToThirteenInMemberOrder) {
    Ref<IDispatch> dispatch;
    ASSERT_EQ(registry_->QueryInterface(IID_IDispatch, dispatch.put_void()), S_OK);
    ByName by_name(dispatch.get());
    const wchar_t* members[] = {
        L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER",     L"HKEY_LOCAL_MACHINE",
        L"HKEY_USERS",        L"HKEY_PERFORMANCE_DATA", L"HKEY_CURRENT_CONFIG",
        L"HKEY_DYN_DATA",     L"regDelete_Sub_Key",     L"regDoes_Key_Exist",
        L"regQuery_A_Key",    L"regCreate_Key_Value",   L"regCreate_A_Key",
        L"regDelete_A_Key",
    };
    // EXPECT_EQ evaluates its arguments once, so expected rises by one per member even when a
    // check fails.
    for (DISPID expected = 1; const wchar_t* member : members) {
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(by_name.id_of(member, &id), S_OK) << member;
        EXPECT_EQ(id, expected++) << member;
    }
    // Starts at 0, so the check shows that the failed lookup itself wrote DISPID_UNKNOWN.
    DISPID id = 0;
    EXPECT_EQ(by_name.id_of(L"regNo_Such_Member", &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST_F(RegisteredClass, CallsMembersByName) {
    Ref<IDispatch> dispatch;
    ASSERT_EQ(registry_->QueryInterface(IID_IDispatch, dispatch.put_void()), S_OK);
    ByName by_name(dispatch.get());

    Variant hive;
    ASSERT_EQ(by_name.call(L"HKEY_CURRENT_USER", DISPATCH_PROPERTYGET, {}, hive.put()), S_OK);
    ASSERT_EQ((*hive).vt, VT_I4);
    EXPECT_EQ((*hive).lVal, static_cast<LONG>(0x80000001));

    Bstr key(kTestKey);
    Bstr name(L"username");
    Bstr text(L"  sa ");
    VARIANT root = long_arg((*hive).lVal);
    VARIANT key_arg = text_arg(key.get());
    VARIANT name_arg = text_arg(name.get());
    // varRegData is passed by reference, as a script engine passes a variable.
    Variant data;
    data.get()->vt = VT_BSTR;
    data.get()->bstrVal = SysAllocString(text.get());
    VARIANT data_ref;
    VariantInit(&data_ref);
    // The variant only points at data, so data must outlive the call, and the check below reads
    // the very variant that the method received.
    data_ref.vt = VT_VARIANT | VT_BYREF;
    data_ref.pvarVal = data.get();
    Variant nothing;
    // No regCreate_A_Key comes first and SetUp removed the key, so this call has to create the key
    // as well as the value.
    ASSERT_EQ(by_name.call(L"regCreate_Key_Value", DISPATCH_METHOD,
                           {&root, &key_arg, &name_arg, &data_ref}, nothing.put()),
              S_OK);
    EXPECT_STREQ((*data).bstrVal, L"  sa ") << "the data variant is not changed";

    Variant exists;
    ASSERT_EQ(by_name.call(L"regDoes_Key_Exist", DISPATCH_METHOD, {&root, &key_arg}, exists.put()),
              S_OK);
    // What the slot call writes to an out parameter comes back here as the result variant, typed
    // VT_BOOL; VARIANT_TRUE is -1, not 1.
    ASSERT_EQ((*exists).vt, VT_BOOL);
    EXPECT_EQ((*exists).boolVal, VARIANT_TRUE);

    Variant loaded;
    ASSERT_EQ(by_name.call(L"regQuery_A_Key", DISPATCH_METHOD, {&root, &key_arg, &name_arg},
                           loaded.put()),
              S_OK);
    ASSERT_EQ((*loaded).vt, VT_BSTR);
    EXPECT_STREQ((*loaded).bstrVal, L"sa");

    // A script passes a small number as a 16-bit integer: it is converted.
    VARIANT short_root;
    VariantInit(&short_root);
    short_root.vt = VT_I2;
    short_root.iVal = 1;  // no such hive handle: the open fails quietly
    Variant missing;
    // A failed open is not an error to the caller: the call returns S_OK with a string of length
    // zero.
    ASSERT_EQ(by_name.call(L"regQuery_A_Key", DISPATCH_METHOD, {&short_root, &key_arg, &name_arg},
                           missing.put()),
              S_OK);
    ASSERT_EQ((*missing).vt, VT_BSTR);
    EXPECT_EQ(SysStringLen((*missing).bstrVal), 0u);

    // Too few arguments is the caller's fault, reported as such.
    Variant refused;
    // Only the root is given, where the same member took three arguments above.
    EXPECT_EQ(by_name.call(L"regQuery_A_Key", DISPATCH_METHOD, {&root}, refused.put()),
              DISP_E_BADPARAMCOUNT);
}

}  // namespace
}  // namespace torvane::wintest
