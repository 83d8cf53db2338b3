// HKEY_CLASSES_ROOT over the user's classes and the machine's read-only
// hive: what each caller sees, and where a change goes.

#include "platform/winreg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/config_home.h"

namespace {

using namespace std::string_literals;

// The machine's classes as a package installs them: class A with its server
// and threading model, class B with its server, and the interface key.
constexpr const char* kMachineHive =
    "REGEDIT4\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\{A}\\InprocServer32]\n"
    "@=\"/usr/lib/machine/a.so\"\n"
    "\"ThreadingModel\"=\"Apartment\"\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\{B}\\InprocServer32]\n"
    "@=\"/usr/lib/machine/b.so\"\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Classes\\Interface]\n";

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class MachineClasses : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(machineFolder());
        writeMachineHive(kMachineHive);
        ::setenv("TORVANE_MACHINE_REGISTRY_DIR", machineFolder().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("TORVANE_MACHINE_REGISTRY_DIR"); }

    std::filesystem::path machineFolder() const { return home_.path() / "machine"; }
    std::filesystem::path machineFile() const { return machineFolder() / "HKEY_LOCAL_MACHINE.reg"; }
    void writeMachineHive(const std::string& text) {
        std::ofstream(machineFile(), std::ios::binary | std::ios::trunc) << text;
    }

    // The user's own registration of a path, as regsvr writes one.
    static void setUserText(const char* path, const char* name, const std::string& text) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, path, &key), 0) << path;
        ASSERT_EQ(set(key, name, text), 0);
        ASSERT_EQ(RegCloseKey(key), 0);
    }

    static LONG set(HKEY key, const char* name, const std::string& text) {
        return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>(text.size() + 1));
    }

    // The text of a value below a root, or the failure's code as "error N".
    static std::string text(const char* path, const char* name, HKEY root = HKEY_CLASSES_ROOT) {
        HKEY key = nullptr;
        if (LONG r = RegOpenKeyA(root, path, &key); r != 0) return "error " + std::to_string(r);
        char data[256] = {};
        DWORD size = sizeof data - 1, kind = 0;
        const LONG r =
            RegQueryValueExA(key, name, nullptr, &kind, reinterpret_cast<BYTE*>(data), &size);
        RegCloseKey(key);
        if (r != 0) return "error " + std::to_string(r);
        return data;
    }

    static std::vector<std::string> subkeys(const char* path) {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, path, &key), 0) << path;
        std::vector<std::string> names;
        char name[256];
        for (DWORD i = 0; RegEnumKeyA(key, i, name, sizeof name) == 0; ++i) names.push_back(name);
        RegCloseKey(key);
        return names;
    }

    static std::vector<std::string> valueNames(const char* path) {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, path, &key), 0) << path;
        std::vector<std::string> names;
        char name[256];
        DWORD length = sizeof name;
        for (DWORD i = 0;
             RegEnumValueA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) == 0; ++i) {
            names.push_back(name);
            length = sizeof name;
        }
        RegCloseKey(key);
        return names;
    }

    torvane::test::ConfigHome home_;
};

TEST_F(MachineClasses, EveryUserSeesTheMachinesClassesWithNothingOfTheirOwn) {
    EXPECT_EQ(text("CLSID\\{A}\\InprocServer32", ""), "/usr/lib/machine/a.so");
    EXPECT_EQ(text("clsid\\{b}\\inprocserver32", ""), "/usr/lib/machine/b.so");
    EXPECT_EQ(text("CLSID\\{A}\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(text("CLSID\\{C}", ""), "error " + std::to_string(ERROR_FILE_NOT_FOUND));
    // Reading wrote nothing: the user's hive is still no file at all.
    EXPECT_FALSE(std::filesystem::exists(home_.hiveFile()));
    // The user's own Software\Classes is the user's alone.
    EXPECT_EQ(text("Software\\Classes\\CLSID\\{A}\\InprocServer32", "", HKEY_CURRENT_USER),
              "error " + std::to_string(ERROR_FILE_NOT_FOUND));
}

TEST_F(MachineClasses, TheUsersEntryWinsNameByName) {
    setUserText("CLSID\\{A}\\InprocServer32", "", "/home/me/a.so");
    EXPECT_EQ(text("CLSID\\{A}\\InprocServer32", ""), "/home/me/a.so");
    // What the user did not write is still the machine's.
    EXPECT_EQ(text("CLSID\\{A}\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(text("CLSID\\{B}\\InprocServer32", ""), "/usr/lib/machine/b.so");
}

TEST_F(MachineClasses, EnumerationMergesBothOnceEachInNameOrder) {
    setUserText("CLSID\\{C}\\InprocServer32", "", "/home/me/c.so");
    setUserText("clsid\\{a}\\InprocServer32", "Extra", "x");
    // Keys the machine has keep the machine's spelling in the user's hive too.
    EXPECT_EQ(subkeys("CLSID"), (std::vector<std::string>{"{A}", "{B}", "{C}"}));
    EXPECT_EQ(subkeys(""), (std::vector<std::string>{"CLSID", "Interface"}));
    // The user's values first, in the order stored, then the machine's others.
    EXPECT_EQ(valueNames("CLSID\\{A}\\InprocServer32"),
              (std::vector<std::string>{"Extra", "", "ThreadingModel"}));
}

TEST_F(MachineClasses, ChangesGoToTheUsersHiveAndNeverToTheMachines) {
    const std::string machineBefore = fileText(machineFile());

    // A value written to a key only the machine has makes that key the user's.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "CLSID\\{B}\\InprocServer32", &key), 0);
    ASSERT_EQ(set(key, "", "/home/me/b.so"), 0);
    ASSERT_EQ(RegCloseKey(key), 0);
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "CLSID\\{B}\\ProgID", &key), 0);
    ASSERT_EQ(RegCloseKey(key), 0);
    EXPECT_EQ(text("CLSID\\{B}\\InprocServer32", ""), "/home/me/b.so");
    EXPECT_EQ(text("Software\\Classes\\CLSID\\{B}\\InprocServer32", "", HKEY_CURRENT_USER),
              "/home/me/b.so");
    EXPECT_NE(fileText(home_.hiveFile())
                  .find("[HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\{B}\\ProgID]"),
              std::string::npos);

    // Deleting the user's key shows the machine's again.
    ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{B}\\ProgID"), 0);
    ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{B}\\InprocServer32"), 0);
    EXPECT_EQ(text("CLSID\\{B}\\InprocServer32", ""), "/usr/lib/machine/b.so");

    // What only the machine has is not the user's to delete.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{B}\\InprocServer32"), ERROR_ACCESS_DENIED);
    ASSERT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "CLSID\\{A}\\InprocServer32", &key), 0);
    EXPECT_EQ(RegDeleteValueA(key, "ThreadingModel"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueA(key, "Missing"), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegCloseKey(key), 0);
    EXPECT_EQ(text("CLSID\\{A}\\InprocServer32", "ThreadingModel"), "Apartment");

    EXPECT_EQ(fileText(machineFile()), machineBefore);
}

TEST_F(MachineClasses, AMachineHiveThatDoesNotParseFailsTheClassesRootOnly) {
    setUserText("CLSID\\{C}\\InprocServer32", "", "/home/me/c.so");
    writeMachineHive("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\n");
    EXPECT_EQ(text("CLSID\\{C}\\InprocServer32", ""), "error " + std::to_string(ERROR_BADDB));
    EXPECT_EQ(text("Software\\Classes\\CLSID\\{C}\\InprocServer32", "", HKEY_CURRENT_USER),
              "/home/me/c.so");
    // Once the machine's file is gone, the user's classes are all there is.
    std::filesystem::remove(machineFile());
    EXPECT_EQ(text("CLSID\\{C}\\InprocServer32", ""), "/home/me/c.so");
    EXPECT_EQ(text("CLSID\\{A}\\InprocServer32", ""),
              "error " + std::to_string(ERROR_FILE_NOT_FOUND));
}

}  // namespace
