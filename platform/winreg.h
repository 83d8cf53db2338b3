// The registry functions in their ANSI forms, with the names, types, handle
// values and result codes callers know from Windows. On Linux they are served
// by the shared library platform_registry over a per-user store of text files.
//
// This header owns the registry names and the few basic types they need
// (LONG, DWORD, BYTE, CHAR and their pointers, WINAPI); every other Windows
// type comes from "platform/com.h". Each definition is guarded so that a
// second header defining the same name cannot clash with it.
#pragma once

#include <stdint.h>

#if defined(__GNUC__)
#define TORVANE_REGISTRY_EXPORT __attribute__((visibility("default")))
#else
#define TORVANE_REGISTRY_EXPORT
#endif

#ifndef WINAPI
#define WINAPI
#endif

// ---------------------------------------------------------------- basic types
// LONG and DWORD are 32 bits wide, as on Windows, whatever the size of long.
#ifndef TORVANE_TYPE_LONG
#define TORVANE_TYPE_LONG
typedef int32_t LONG;
#endif
#ifndef TORVANE_TYPE_DWORD
#define TORVANE_TYPE_DWORD
typedef uint32_t DWORD;
#endif
#ifndef TORVANE_TYPE_BYTE
#define TORVANE_TYPE_BYTE
typedef unsigned char BYTE;
#endif
#ifndef TORVANE_TYPE_CHAR
#define TORVANE_TYPE_CHAR
typedef char CHAR;
#endif
#ifndef TORVANE_TYPE_LPCSTR
#define TORVANE_TYPE_LPCSTR
typedef const CHAR* LPCSTR;
#endif
#ifndef TORVANE_TYPE_LPSTR
#define TORVANE_TYPE_LPSTR
typedef CHAR* LPSTR;
#endif
#ifndef TORVANE_TYPE_LPBYTE
#define TORVANE_TYPE_LPBYTE
typedef BYTE* LPBYTE;
#endif
#ifndef TORVANE_TYPE_LPDWORD
#define TORVANE_TYPE_LPDWORD
typedef DWORD* LPDWORD;
#endif

// ------------------------------------------------------------------ registry
#ifndef TORVANE_TYPE_LSTATUS
#define TORVANE_TYPE_LSTATUS
typedef LONG LSTATUS;
#endif
#ifndef TORVANE_TYPE_HKEY
#define TORVANE_TYPE_HKEY
// A key handle is an opaque pointer-sized value; no structure stands behind it.
struct HKEY__;
typedef struct HKEY__* HKEY;
typedef HKEY* PHKEY;
#endif

// The predefined hives: 32-bit values sign-extended to pointer width.
#ifndef HKEY_CLASSES_ROOT
#define TORVANE_PREDEFINED_HKEY(v) ((HKEY)(intptr_t)(int32_t)(uint32_t)(v))
#define HKEY_CLASSES_ROOT TORVANE_PREDEFINED_HKEY(0x80000000u)
#define HKEY_CURRENT_USER TORVANE_PREDEFINED_HKEY(0x80000001u)
#define HKEY_LOCAL_MACHINE TORVANE_PREDEFINED_HKEY(0x80000002u)
#define HKEY_USERS TORVANE_PREDEFINED_HKEY(0x80000003u)
#define HKEY_PERFORMANCE_DATA TORVANE_PREDEFINED_HKEY(0x80000004u)
#define HKEY_CURRENT_CONFIG TORVANE_PREDEFINED_HKEY(0x80000005u)
#define HKEY_DYN_DATA TORVANE_PREDEFINED_HKEY(0x80000006u)
#endif

// Kinds of value.
#ifndef REG_NONE
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_RESOURCE_LIST 8
#define REG_FULL_RESOURCE_DESCRIPTOR 9
#define REG_RESOURCE_REQUIREMENTS_LIST 10
#define REG_QWORD 11
#define REG_QWORD_LITTLE_ENDIAN 11
#endif

// Result codes the registry functions return.
#ifndef ERROR_SUCCESS
#define ERROR_SUCCESS 0
#endif
#ifndef ERROR_FILE_NOT_FOUND
#define ERROR_FILE_NOT_FOUND 2
#endif
#ifndef ERROR_ACCESS_DENIED
#define ERROR_ACCESS_DENIED 5
#endif
#ifndef ERROR_INVALID_HANDLE
#define ERROR_INVALID_HANDLE 6
#endif
#ifndef ERROR_NOT_ENOUGH_MEMORY
#define ERROR_NOT_ENOUGH_MEMORY 8
#endif
#ifndef ERROR_OUTOFMEMORY
#define ERROR_OUTOFMEMORY 14
#endif
#ifndef ERROR_INVALID_PARAMETER
#define ERROR_INVALID_PARAMETER 87
#endif
#ifndef ERROR_BAD_PATHNAME
#define ERROR_BAD_PATHNAME 161
#endif
#ifndef ERROR_MORE_DATA
#define ERROR_MORE_DATA 234
#endif
#ifndef ERROR_NO_MORE_ITEMS
#define ERROR_NO_MORE_ITEMS 259
#endif
#ifndef ERROR_BADDB
#define ERROR_BADDB 1009
#endif
#ifndef ERROR_BADKEY
#define ERROR_BADKEY 1010
#endif
#ifndef ERROR_CANTOPEN
#define ERROR_CANTOPEN 1011
#endif
#ifndef ERROR_CANTREAD
#define ERROR_CANTREAD 1012
#endif
#ifndef ERROR_CANTWRITE
#define ERROR_CANTWRITE 1013
#endif
#ifndef ERROR_KEY_DELETED
#define ERROR_KEY_DELETED 1018
#endif

#ifdef __cplusplus
extern "C" {
#endif

TORVANE_REGISTRY_EXPORT LSTATUS WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
TORVANE_REGISTRY_EXPORT LSTATUS WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
TORVANE_REGISTRY_EXPORT LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName,
                                                        LPDWORD lpReserved, LPDWORD lpType,
                                                        LPBYTE lpData, LPDWORD lpcbData);
TORVANE_REGISTRY_EXPORT LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved,
                                                      DWORD dwType, const BYTE* lpData,
                                                      DWORD cbData);
TORVANE_REGISTRY_EXPORT LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
TORVANE_REGISTRY_EXPORT LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
TORVANE_REGISTRY_EXPORT LSTATUS WINAPI RegCloseKey(HKEY hKey);
// Enumeration, subkeys by index in name order; cchName counts the NUL too.
TORVANE_REGISTRY_EXPORT LSTATUS WINAPI RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName,
                                                   DWORD cchName);
// Enumeration, values by index in the order they were first stored.
TORVANE_REGISTRY_EXPORT LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName,
                                                     LPDWORD lpcchValueName, LPDWORD lpReserved,
                                                     LPDWORD lpType, LPBYTE lpData,
                                                     LPDWORD lpcbData);

#ifdef __cplusplus
}
#endif
