// torvane-seed-settings SERVER: points the stored connection settings at
// SERVER (e.g. "sqlite:/path/demo.sqlite") when there are none yet. Settings
// the user has stored are never touched: the save writes all four values, so
// it runs only when none of them holds anything. The settings are written by
// the program's own path: a connection attempt with them, then the save that
// follows a success. Exit status 0 when settings exist afterwards.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/win32.h"
#include "registry/registry_interface.h"
#include "settings/com_support.h"
#include "settings/config.h"

namespace {

struct RegistryRef {
    _Registry* p = nullptr;
    ~RegistryRef() {
        if (p) p->Release();
    }
};

// True when any of the four settings holds a text; failures to reach the
// store raise. The Registry class reads a missing value as empty text, and a
// value that reads empty is written again as the same empty text (the
// password as the scrambled empty password), so nothing stored changes.
bool settingsAreStored() {
    RegistryRef reg;
    HRESULT hr = CoCreateInstance(CLSID_Registry, nullptr, CLSCTX_INPROC_SERVER, IID__Registry,
                                  reinterpret_cast<void**>(&reg.p));
    if (FAILED(hr) || !reg.p) {
        throw torvane::RaisedError(hr, "torvane-seed-settings",
                                   "The Registry class is not available (is it registered?)");
    }
    LONG root = 0;
    reg.p->get_HKEY_CURRENT_USER(&root);
    torvane::Bstr path(torvane::kSettingsKeyPath);
    for (const char* setting : {"server", "alias", "username", "password"}) {
        torvane::Bstr name(setting);
        torvane::Variant value;
        hr = reg.p->regQuery_A_Key(root, path.get(), name.get(), value.get());
        if (FAILED(hr))
            throw torvane::RaisedError(hr, "torvane-seed-settings",
                                       std::string("Reading \"") + setting + "\"");
        if (!torvane::variantText(*value).empty()) return true;
    }
    return false;
}

class SeedPrompts : public torvane::ConfigPrompts {
  public:
    explicit SeedPrompts(std::string server) : server_(std::move(server)) {}
    void showConfigDialog(torvane::config& cfg) override { cfg.setServer(server_); }
    bool askCheckConfiguration(const std::string& description) override {
        std::fprintf(stderr, "torvane-seed-settings: cannot connect: %s\n", description.c_str());
        return false;
    }
    void warnSettingNotStored(const std::string& why) override {
        std::fprintf(stderr, "torvane-seed-settings: %s\n", why.c_str());
    }

  private:
    std::string server_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: torvane-seed-settings SERVER\n");
        return 2;
    }
    // The object model, for the Registry class, on this thread.
    struct Apartment {
        Apartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
        ~Apartment() { CoUninitialize(); }
    } apartment;
    try {
        if (settingsAreStored()) {
            std::printf("torvane-seed-settings: settings already stored; left as they are\n");
            return 0;
        }
        SeedPrompts prompts(argv[1]);
        torvane::config cfg(prompts);
        cfg.configure();
        std::printf("torvane-seed-settings: server set to %s\n", argv[1]);
        return 0;
    } catch (const torvane::RaisedError& e) {
        std::fprintf(stderr, "torvane-seed-settings: error %d (%s): %s\n", e.number(),
                     e.source().c_str(), e.description().c_str());
        return 1;
    }
}
