// The text form of one hive, as kept in its store file and as a person reads
// and edits it:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Quennel]
//   @="default value"
//   "name"="text with \\ and \" escaped"
//   "count"=dword:0000002a
//   "blob"=hex:01,02,ff
//   "other"=hex(7):61,00,00
//
// Every key has a section of its own, so keys without values persist. A
// REG_SZ value is written as quoted text when its bytes are printable text
// ended by one NUL; any other REG_SZ, a REG_DWORD not of 4 bytes, and every
// other kind are written as bytes, hex(N) naming the kind in hex (hex: alone
// is REG_BINARY). Long byte lists continue on the next line after ",\".
//
// Names and text are Windows-1252 bytes; the file holds them as UTF-8 so that
// a person reads the letters. The five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the code points of the same number,
// so every byte maps to exactly one character and back.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/reg_tree.h"

namespace torvane::reg {

// True when a REG_SZ value's bytes are written as quoted text.
bool isTextData(std::string_view data);

// The file text of a hive whose root key is named hiveName.
std::string writeHiveText(const Key& root, std::string_view hiveName);

// The hive read from file text; nullptr with a message naming the line when
// the text is not a well-formed hive named hiveName.
std::unique_ptr<Key> readHiveText(std::string_view text, std::string_view hiveName,
                                  std::string* error = nullptr);

}  // namespace torvane::reg
