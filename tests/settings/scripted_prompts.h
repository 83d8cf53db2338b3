// Dialog and message box answers scripted by a test, with a record of what
// was shown, in order.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "settings/config.h"

namespace torvane::testing {

using Settings = std::array<std::string, 4>;  // server, alias, username, password

class ScriptedPrompts final : public ConfigPrompts {
  public:
    // What the user does in the next dialog: OK with these values...
    void okWith(Settings values) {
        dialogs_.push_back([values](config& cfg) {
            cfg.setServer(values[0]);
            cfg.setAlias(values[1]);
            cfg.setUsername(values[2]);
            cfg.setPassword(values[3]);
        });
    }
    // ... or Cancel (or the close box), which leaves the object alone.
    void cancel() {
        dialogs_.push_back([](config&) {});
    }
    void then(std::function<void(config&)> action) { dialogs_.push_back(std::move(action)); }
    void answer(bool ok) { answers_.push_back(ok); }

    void showConfigDialog(config& cfg) override {
        events.push_back("dialog");
        dialogShowed.push_back({cfg.server(), cfg.alias(), cfg.username(), cfg.password()});
        if (dialogs_.empty()) throw std::logic_error("unexpected dialog");
        auto action = std::move(dialogs_.front());
        dialogs_.pop_front();
        action(cfg);
    }
    bool askCheckConfiguration(const std::string& description) override {
        events.push_back("ask");
        descriptions.push_back(description);
        if (answers_.empty()) throw std::logic_error("unexpected message box");
        bool ok = answers_.front();
        answers_.pop_front();
        return ok;
    }
    void warnSettingNotStored(const std::string& why) override {
        events.push_back("warn");
        warnings.push_back(why);
    }

    bool scriptUsedUp() const { return dialogs_.empty() && answers_.empty(); }

    std::vector<std::string> events;
    std::vector<Settings> dialogShowed;
    std::vector<std::string> descriptions;
    std::vector<std::string> warnings;

  private:
    std::deque<std::function<void(config&)>> dialogs_;
    std::deque<bool> answers_;
};

}  // namespace torvane::testing
