// The registered type library read back as a client's tools read it: the
// library's identity, the interface with its members in slot order, their
// names, parameter names, types and directions, and the creatable class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registry/registry_interface.h"
#include "tests/win32/win_test_support.h"

namespace torvane::wintest {
namespace {

// One expected parameter, checked field by field against the library's ELEMDESC. `pointee` is
// compared only when `type` is VT_PTR; the rows passed by value hold VT_EMPTY there.
struct Parameter {
    const wchar_t* name;
    VARTYPE type;  // VT_PTR: a pointer to `pointee`
    VARTYPE pointee;
    USHORT flags;
};

// One expected member. It holds neither slot nor member id, because both follow from its position
// in the table.
struct Member {
    const wchar_t* name;
    INVOKEKIND kind;
    std::vector<Parameter> parameters;
};

constexpr USHORT kIn = PARAMFLAG_FIN;
// The tests compare parameter flags for equality, not by mask, so each of these sets must be
// complete: an extra flag in the library, such as optional, fails as surely as a missing one.
constexpr USHORT kRetval = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
constexpr USHORT kInOut = PARAMFLAG_FIN | PARAMFLAG_FOUT;

const Parameter kRoot{L"lngRootKey", VT_I4, VT_EMPTY, kIn};
const Parameter kPath{L"strRegKeyPath", VT_BSTR, VT_EMPTY, kIn};
const Parameter kValueName{L"strRegSubKey", VT_BSTR, VT_EMPTY, kIn};

// A property get in its vtable form: the call itself returns an HRESULT, and the value comes back
// through a pointer to a 32-bit integer marked as the return value.
Member hive(const wchar_t* name) {
    return {name, INVOKE_PROPERTYGET, {{L"result", VT_PTR, VT_I4, kRetval}}};
}

// The expected interface, seven property gets and then six methods. The order is part of the
// expectation: row 0 must have member id 1 and the first slot after IDispatch, so moving a row
// changes what the test demands.
const std::vector<Member>& members() {
    static const std::vector<Member> table = {
        hive(L"HKEY_CLASSES_ROOT"),
        hive(L"HKEY_CURRENT_USER"),
        hive(L"HKEY_LOCAL_MACHINE"),
        hive(L"HKEY_USERS"),
        hive(L"HKEY_PERFORMANCE_DATA"),
        hive(L"HKEY_CURRENT_CONFIG"),
        hive(L"HKEY_DYN_DATA"),
        {L"regDelete_Sub_Key",
         INVOKE_FUNC,
         {kRoot, kPath, kValueName, {L"result", VT_PTR, VT_VARIANT, kRetval}}},
        {L"regDoes_Key_Exist", INVOKE_FUNC, {kRoot, kPath, {L"result", VT_PTR, VT_BOOL, kRetval}}},
        {L"regQuery_A_Key",
         INVOKE_FUNC,
         {kRoot, kPath, kValueName, {L"result", VT_PTR, VT_VARIANT, kRetval}}},
        {L"regCreate_Key_Value",
         INVOKE_FUNC,
         {kRoot, kPath, kValueName, {L"varRegData", VT_PTR, VT_VARIANT, kInOut}}},
        {L"regCreate_A_Key", INVOKE_FUNC, {kRoot, kPath, {L"result", VT_PTR, VT_VARIANT, kRetval}}},
        {L"regDelete_A_Key",
         INVOKE_FUNC,
         {kRoot,
          kPath,
          {L"strRegKeyName", VT_BSTR, VT_EMPTY, kIn},
          {L"result", VT_PTR, VT_BOOL, kRetval}}},
    };
    return table;
}

// MEMBERID_NIL asks for the name of the type itself instead of one of its members. A failed call
// or a null name gives an empty string, which then fails the caller's comparison.
std::wstring name_of(ITypeInfo* info) {
    BSTR name = nullptr;
    if (FAILED(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr))) return {};
    std::wstring text = name ? name : L"";
    SysFreeString(name);
    return text;
}

WORD type_flags(ITypeInfo* info) {
    TYPEATTR* attributes = nullptr;
    if (FAILED(info->GetTypeAttr(&attributes))) return 0;
    // Copied out before the release, since the TYPEATTR belongs to the type info and must not be
    // read afterwards.
    WORD flags = attributes->wTypeFlags;
    info->ReleaseTypeAttr(attributes);
    return flags;
}

// On failure this returns GUID_NULL, which matches none of the identifiers the tests compare it
// with.
GUID guid_of(ITypeInfo* info) {
    TYPEATTR* attributes = nullptr;
    if (FAILED(info->GetTypeAttr(&attributes))) return GUID_NULL;
    GUID guid = attributes->guid;
    info->ReleaseTypeAttr(attributes);
    return guid;
}

// Loads the library through its registry entry afresh for each test, so the registration must
// already be in place. A fatal failure in SetUp keeps the test body from running, so the bodies
// use the three references without checking them.
class TypeLibrary : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(LoadRegTypeLib(LIBID_QuennelRegistryEditor, kRegistryTypeLibMajor,
                                 kRegistryTypeLibMinor, 0, library_.put()),
                  S_OK);
        // For a dual interface the lookup by identifier gives the dispatch half, which the next
        // test confirms by its TKIND_DISPATCH.
        ASSERT_EQ(library_->GetTypeInfoOfGuid(IID__Registry, dispatch_half_.put()), S_OK);
        // A dual interface has a second description: its table of slots.
        HREFTYPE reference = 0;
        // Index -1 is no real position in the list of implemented types: on a dual interface it
        // asks for the handle of the other half, which GetRefTypeInfo then resolves.
        ASSERT_EQ(dispatch_half_->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference), S_OK);
        ASSERT_EQ(dispatch_half_->GetRefTypeInfo(reference, vtable_half_.put()), S_OK);
    }

    Ref<ITypeLib> library_;
    Ref<ITypeInfo> dispatch_half_;
    Ref<ITypeInfo> vtable_half_;
};

TEST_F(TypeLibrary, IsQuennelRegistryEditorElevenPointZeroLocaleNeutral) {
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(library_->GetLibAttr(&attributes), S_OK);
    EXPECT_TRUE(IsEqualGUID(attributes->guid, LIBID_QuennelRegistryEditor));
    EXPECT_EQ(attributes->wMajorVerNum, 11);
    EXPECT_EQ(attributes->wMinorVerNum, 0);
    EXPECT_EQ(attributes->lcid, 0u);
    // Loading from a file marks a library as having a disk image; nothing else.
    EXPECT_EQ(attributes->wLibFlags & ~LIBFLAG_FHASDISKIMAGE, 0);
    library_->ReleaseTLibAttr(attributes);

    BSTR name = nullptr;
    // Index -1 means the library itself; 0 and up would name the types in it.
    ASSERT_EQ(library_->GetDocumentation(-1, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_STREQ(name, L"QuennelRegistryEditor");
    SysFreeString(name);
}

TEST_F(TypeLibrary, DescribesTheInterfaceAsDualHiddenNonextensibleAutomation) {
    EXPECT_EQ(name_of(dispatch_half_.get()), L"_Registry");
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(dispatch_half_->GetTypeAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->typekind, TKIND_DISPATCH);
    EXPECT_EQ(attributes->wMajorVerNum, 1);
    EXPECT_EQ(attributes->wMinorVerNum, 0);
    dispatch_half_->ReleaseTypeAttr(attributes);

    const WORD dispatch_flags =
        TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FDISPATCHABLE;
    // Masked first, so flags beyond these four are allowed, but each of the four must be set.
    EXPECT_EQ(type_flags(dispatch_half_.get()) & dispatch_flags, dispatch_flags);
    EXPECT_FALSE(type_flags(dispatch_half_.get()) & TYPEFLAG_FCANCREATE);
    // The vtable half is checked for the automation-compatible flag where the dispatch half is
    // checked for the dispatchable one.
    const WORD vtable_flags =
        TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION;
    EXPECT_EQ(type_flags(vtable_half_.get()) & vtable_flags, vtable_flags);

    // The slots follow those of IDispatch.
    HREFTYPE base_reference = 0;
    // On the vtable half, implemented type 0 is the interface it derives from.
    ASSERT_EQ(vtable_half_->GetRefTypeOfImplType(0, &base_reference), S_OK);
    Ref<ITypeInfo> base;
    ASSERT_EQ(vtable_half_->GetRefTypeInfo(base_reference, base.put()), S_OK);
    EXPECT_TRUE(IsEqualGUID(guid_of(base.get()), IID_IDispatch));

    // IDispatch is taken from the standard automation library, version 2.0,
    // not described again in this one.
    Ref<ITypeLib> standard;
    UINT index = 0;
    ASSERT_EQ(base->GetContainingTypeLib(standard.put(), &index), S_OK);
    TLIBATTR* standard_attributes = nullptr;
    ASSERT_EQ(standard->GetLibAttr(&standard_attributes), S_OK);
    // {00020430-0000-0000-C000-000000000046}: stdole
    const GUID stdole = {0x00020430, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    EXPECT_TRUE(IsEqualGUID(standard_attributes->guid, stdole));
    EXPECT_EQ(standard_attributes->wMajorVerNum, 2);
    EXPECT_EQ(standard_attributes->wMinorVerNum, 0);
    standard->ReleaseTLibAttr(standard_attributes);
    // The two halves of the dual interface share one entry, so the interface and the class make
    // two.
    EXPECT_EQ(library_->GetTypeInfoCount(), 2u) << "_Registry and Registry only";
}

TEST_F(TypeLibrary, ListsTheThirteenMembersInSlotOrder) {
    // The vtable half is the one that shows HRESULT results, pure virtual functions and return
    // values as parameters; the dispatch half presents the members as an automation caller sees
    // them.
    ITypeInfo* info = vtable_half_.get();
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->typekind, TKIND_INTERFACE);
    // Counts only the interface's own functions, not the seven inherited ones. It is fatal because
    // the loop below uses the table's positions as function indexes.
    ASSERT_EQ(attributes->cFuncs, members().size());
    info->ReleaseTypeAttr(attributes);

    // After the three slots of IUnknown and the four of IDispatch.
    SHORT expected_offset = 7 * sizeof(void*);
    // Ids run from 1 to 13 in table order. With 8-byte pointers the offsets run from 56 to 152, as
    // 7 * 8 = 56 and 56 + 12 * 8 = 152; with 4-byte pointers from 28 to 76.
    MEMBERID expected_id = 1;
    for (UINT index = 0; const Member& member : members()) {
        SCOPED_TRACE(member.name);
        FUNCDESC* function = nullptr;
        ASSERT_EQ(info->GetFuncDesc(index++, &function), S_OK);
        EXPECT_EQ(function->memid, expected_id++);
        EXPECT_EQ(function->invkind, member.kind);
        EXPECT_EQ(function->funckind, FUNC_PUREVIRTUAL);
        EXPECT_EQ(function->oVft, expected_offset);
        expected_offset += sizeof(void*);
        EXPECT_EQ(function->elemdescFunc.tdesc.vt, VT_HRESULT);
        // Fatal, since the parameter loop indexes lprgelemdescParam by the table's count.
        ASSERT_EQ(static_cast<size_t>(function->cParams), member.parameters.size());

        // GetNames puts the member's name first and the parameters' after it, hence the extra
        // place and `p + 1` below. regDelete_Sub_Key, with four parameters, needs five names.
        std::vector<BSTR> names(member.parameters.size() + 1);
        UINT count = 0;
        ASSERT_EQ(info->GetNames(function->memid, names.data(), names.size(), &count), S_OK);
        ASSERT_EQ(count, names.size()) << "the member and each of its parameters is named";
        EXPECT_STREQ(names[0], member.name);
        for (size_t p = 0; p < member.parameters.size(); ++p) {
            const Parameter& want = member.parameters[p];
            const ELEMDESC& got = function->lprgelemdescParam[p];
            SCOPED_TRACE(want.name);
            EXPECT_STREQ(names[p + 1], want.name);
            EXPECT_EQ(got.tdesc.vt, want.type);
            // lptdesc shares a union with other descriptions and is a valid pointer to the
            // target's type only for VT_PTR here.
            if (want.type == VT_PTR) {
                EXPECT_EQ(got.tdesc.lptdesc->vt, want.pointee);
            }
            EXPECT_EQ(got.paramdesc.wParamFlags, want.flags);
        }
        // The caller owns each string GetNames hands out, while the FUNCDESC goes back to the type
        // info that lent it.
        for (UINT n = 0; n < count; ++n) SysFreeString(names[n]);
        info->ReleaseFuncDesc(function);
    }
}

TEST_F(TypeLibrary, DescribesTheCreatableClassWithItsDefaultInterface) {
    Ref<ITypeInfo> info;
    ASSERT_EQ(library_->GetTypeInfoOfGuid(CLSID_Registry, info.put()), S_OK);
    EXPECT_EQ(name_of(info.get()), L"Registry");
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->typekind, TKIND_COCLASS);
    EXPECT_TRUE(attributes->wTypeFlags & TYPEFLAG_FCANCREATE);
    EXPECT_EQ(attributes->wMajorVerNum, 1);
    EXPECT_EQ(attributes->wMinorVerNum, 0);
    // An event interface would be listed as a second implemented type.
    ASSERT_EQ(attributes->cImplTypes, 1) << "no event interface";
    info->ReleaseTypeAttr(attributes);

    INT flags = 0;
    ASSERT_EQ(info->GetImplTypeFlags(0, &flags), S_OK);
    // Exact equality: a source or restricted mark beside the default one would fail.
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT);
    HREFTYPE reference = 0;
    ASSERT_EQ(info->GetRefTypeOfImplType(0, &reference), S_OK);
    Ref<ITypeInfo> interface_info;
    ASSERT_EQ(info->GetRefTypeInfo(reference, interface_info.put()), S_OK);
    // Follows the class's own reference to its interface, so this checks the link between them and
    // not just that both exist.
    EXPECT_TRUE(IsEqualGUID(guid_of(interface_info.get()), IID__Registry));
}

TEST_F(TypeLibrary, IsWhatTheObjectGivesThroughIDispatch) {
    Ref<IDispatch> object;
    // Reaches the description from a live object instead of the registered library, so the two
    // routes must lead to the same interface identifier.
    ASSERT_EQ(CoCreateInstance(CLSID_Registry, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               object.put_void()),
              S_OK);
    UINT count = 0;
    ASSERT_EQ(object->GetTypeInfoCount(&count), S_OK);
    // IDispatch reports either 0 or 1 here; 1 means type information is available, and index 0 is
    // then the sole valid one.
    ASSERT_EQ(count, 1u);
    Ref<ITypeInfo> info;
    ASSERT_EQ(object->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.put()), S_OK);
    EXPECT_TRUE(IsEqualGUID(guid_of(info.get()), IID__Registry));
    Ref<ITypeInfo> none;
    EXPECT_EQ(object->GetTypeInfo(1, LOCALE_USER_DEFAULT, none.put()), DISP_E_BADINDEX);
}

}  // namespace
}  // namespace torvane::wintest
