// Each test process gets its own registry store in a fresh temporary
// configuration folder, with the Registry class registered in it, before the
// first registry call; the user's own settings are never touched.
#pragma once

#include <optional>
#include <string>

namespace torvane::testing {

// Points XDG_CONFIG_HOME at a new temporary folder and registers the
// Registry library there. Removes the folder at exit.
void useFreshRegistryHome();

// Runs the regsvr command on the Registry library; "/u" unregisters.
bool runRegsvr(bool unregister);

// A text value under HKEY_CURRENT_USER as the store holds it; nothing when
// the key or the value is missing.
std::optional<std::string> storedText(const std::string& keyPath, const std::string& name);
void storeText(const std::string& keyPath, const std::string& name, const std::string& text);
bool keyExists(const std::string& keyPath);
void deleteSettings();

}  // namespace torvane::testing
