// The four connection settings, where they are kept, and the one database
// connection the program works through. When the connection cannot be
// opened, the settings dialog comes back until it can or the user gives up.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "database/database.h"
#include "settings/scrambler.h"

struct _Registry;

namespace torvane {

class config;

// The modal dialog and the message boxes the settings need.
class ConfigPrompts {
  public:
    virtual ~ConfigPrompts() = default;
    // frmConfig, modal; returns when it has closed, whichever way.
    virtual void showConfigDialog(config& cfg) = 0;
    // true = OK (check the configuration again), false = Cancel or Esc.
    virtual bool askCheckConfiguration(const std::string& description) = 0;
    // A setting was used but could not be kept as typed; `why` names it.
    virtual void warnSettingNotStored(const std::string& why) = 0;
};

using ConnectionFactory = std::function<std::unique_ptr<Connection>()>;

// Where the settings live, under the current user's hive.
inline constexpr const char* kSettingsKeyPath = "Software\\Quennel\\Torvane\\Connection Settings";
// The optional text value under the settings key by which an administrator
// trusts the server's certificate as it is ("yes"); the program only reads it.
inline constexpr const char* kTrustCertificateValue = "trustServerCertificate";
// The text value under the settings key that names the history file the
// recordings of the security tables go to and questions about the past read;
// empty or missing when no history is kept. Stored with the connection.
inline constexpr const char* kHistoryFileValue = "historyFile";
// Optional values "scramblerKey" and "fallbackKey"; a missing one means the
// built-in default. The program only reads them.
inline constexpr const char* kScramblerKeyPath = "Software\\Quennel\\Torvane\\Scrambler";

class config {
  public:
    // `random` feeds the scrambler's seeds; the clock-seeded generator when null.
    explicit config(ConfigPrompts& prompts, ConnectionFactory makeConnection = createConnection,
                    std::unique_ptr<RandomSource> random = nullptr);
    ~config();
    config(const config&) = delete;
    config& operator=(const config&) = delete;

    // Reads the settings and opens the connection; runs configure when that
    // fails. Raises 100 "User Exit" when the user gives up.
    void load();
    // Reads the stored settings into the members, as load does first, and
    // neither connects nor asks.
    void readStored();
    // The connection object, created on first use but not opened by this.
    Connection& conn();

    const std::string& server() const { return server_; }
    void setServer(std::string value) { server_ = std::move(value); }
    const std::string& alias() const { return alias_; }
    void setAlias(std::string value) { alias_ = std::move(value); }
    const std::string& username() const { return username_; }
    void setUsername(std::string value) { username_ = std::move(value); }
    const std::string& password() const { return password_; }
    void setPassword(std::string value) { password_ = std::move(value); }
    // The history file beside the connection (kHistoryFileValue); empty for none.
    const std::string& historyFile() const { return historyFile_; }
    void setHistoryFile(std::string value) { historyFile_ = std::move(value); }

    // The dialog, a connection attempt, and storing on success; after a
    // failure the user may try again or give up (error 100).
    void configure();
    // Closes the connection if it is open and opens it with the current
    // members; a failure to open becomes error 200 "Config.Connect" with the
    // client's description. Any other failure passes through unchanged.
    void connect();
    std::string Crypt(const std::string& action, const std::string& key, const std::string& text);

  private:
    struct RegistryRelease {
        void operator()(_Registry* reg) const;
    };

    void save();
    _Registry& registry();
    void readScramblerSettings();
    const std::string& scramblerKey();
    std::string connectionString() const;
    std::string withoutPassword(std::string description) const;
    std::string withAdvice(std::string description) const;
    std::string scrambledPasswordToStore();
    std::string storable(const char* setting, const std::string& value);
    void warnNotStored(const char* setting, const std::string& why);

    std::unique_ptr<_Registry, RegistryRelease> reg_;
    std::unique_ptr<Connection> conn_;
    std::string server_;
    std::string alias_;
    std::string username_;
    std::string password_;
    std::string historyFile_;
    bool trustServerCertificate_ = false;

    ConfigPrompts& prompts_;
    ConnectionFactory makeConnection_;
    std::unique_ptr<RandomSource> random_;
    Scrambler scrambler_;
    bool scramblerSettingsRead_ = false;
    std::string scramblerKey_;
};

}  // namespace torvane
