#include "settings/config.h"

#include <exception>

#include "database/connection_string.h"
#include "database/database_errors.h"
#include "database/raised_error.h"
#include "registry/registry_interface.h"
#include "settings/com_support.h"
#include "text/case_fold.h"
#include "text/windows1252.h"

namespace torvane {

namespace {

constexpr const char* kRegistrySource = "QuennelRegistryEditor.Registry";

// A password that will not come back from its stored form gets a few more
// seeds before it is given up: which seeds fail depends on the carried values.
constexpr int kSeedAttempts = 16;

LONG currentUserHive(_Registry& reg) {
    LONG hive = 0;
    checkStatus(reg.get_HKEY_CURRENT_USER(&hive), kRegistrySource, "HKEY_CURRENT_USER");
    return hive;
}

std::string readValue(_Registry& reg, LONG hive, const char* keyPath, const char* name) {
    Bstr path(keyPath);
    Bstr valueName(name);
    Variant result;
    checkStatus(reg.regQuery_A_Key(hive, path.get(), valueName.get(), result.get()),
                kRegistrySource, std::string("Reading \"") + name + "\"");
    return variantText(*result);
}

// The variant refers to the text, as a string member would be passed.
void writeValue(_Registry& reg, LONG hive, BSTR path, const char* name, const std::string& text) {
    Bstr valueName(name);
    Bstr data(text);
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BSTR | VT_BYREF;
    ref.pbstrVal = data.address();
    checkStatus(reg.regCreate_Key_Value(hive, path, valueName.get(), &ref), kRegistrySource,
                std::string("Storing \"") + name + "\"");
}

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    if (what.empty()) return;
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

void config::RegistryRelease::operator()(_Registry* reg) const {
    reg->Release();
}

config::config(ConfigPrompts& prompts, ConnectionFactory makeConnection,
               std::unique_ptr<RandomSource> random)
    : prompts_(prompts),
      makeConnection_(std::move(makeConnection)),
      random_(random ? std::move(random) : std::make_unique<ClockRandomSource>()),
      scrambler_(*random_) {}

config::~config() = default;

_Registry& config::registry() {
    if (!reg_) {
        void* created = nullptr;
        HRESULT status = CoCreateInstance(CLSID_Registry, nullptr, CLSCTX_INPROC_SERVER,
                                          IID__Registry, &created);
        if (FAILED(status) || !created)
            throw errorFromStatus(FAILED(status) ? status : E_NOINTERFACE, kRunTimeSource,
                                  "Creating the Registry class");
        reg_.reset(static_cast<_Registry*>(created));
    }
    return *reg_;
}

void config::readScramblerSettings() {
    if (scramblerSettingsRead_) return;
    _Registry& reg = registry();
    LONG hive = currentUserHive(reg);
    scramblerKey_ = readValue(reg, hive, kScramblerKeyPath, "scramblerKey");
    // Blanks only would reach the scrambler as a blank key, which means the
    // fallback key: a password stored under the default would not read back.
    if (isBlank(scramblerKey_)) scramblerKey_ = kDefaultScramblerKey;
    scrambler_.setFallbackKey(readValue(reg, hive, kScramblerKeyPath, "fallbackKey"));
    scramblerSettingsRead_ = true;
}

const std::string& config::scramblerKey() {
    readScramblerSettings();
    return scramblerKey_;
}

std::string config::Crypt(const std::string& action, const std::string& key,
                          const std::string& text) {
    // No other action needs the scrambler's settings, nor may it fail reading them.
    if (action != "E" && action != "D") return {};
    readScramblerSettings();
    return scrambler_.Crypt(action, key, text);
}

Connection& config::conn() {
    if (!conn_) {
        conn_ = makeConnection_ ? makeConnection_() : nullptr;
        if (!conn_) throw kCannotCreateObject.error("The database client could not be created.");
    }
    return *conn_;
}

std::string config::connectionString() const {
    // Quoting only changes values the provider would otherwise misread.
    std::string text = "Provider=sqloledb;Data Source=" + quoteConnectionValue(server_) +
                       ";Initial Catalog=" + quoteConnectionValue(alias_) +
                       ";User Id=" + quoteConnectionValue(username_) +
                       ";Password=" + quoteConnectionValue(password_);
    if (trustServerCertificate_) text += ";TrustServerCertificate=yes";
    return text;
}

// The client says plainly that the certificate failed; only the settings know
// how an administrator may trust it.
std::string config::withAdvice(std::string description) const {
    if (description.rfind(kUntrustedCertificateDescription, 0) != 0) return description;
    return description +
           "\r\nInstall the certificate of the authority that issued the server's "
           "certificate on this computer, or, to trust the server's certificate as it is, "
           "set the text value \"" +
           kTrustCertificateValue + "\" to \"yes\" under HKEY_CURRENT_USER\\" + kSettingsKeyPath +
           ".";
}

// The client's description is shown to the user; it must not carry the
// password, whatever the client put into it. Very short passwords are not
// searched for: they would blank out ordinary letters of the message.
std::string config::withoutPassword(std::string description) const {
    replaceAll(description, connectionString(), "(connection string)");
    if (!password_.empty()) {
        replaceAll(description, "Password=" + quoteConnectionValue(password_), "Password=****");
        if (password_.size() >= 4) replaceAll(description, password_, "****");
    }
    return description;
}

void config::connect() {
    // A client that cannot be created is no fault of the settings: it passes
    // through, never as error 200.
    Connection& connection = conn();
    if (connection.isOpen()) connection.Close();
    try {
        connection.Open(connectionString(), "", "", -1);
    } catch (const RaisedError& e) {
        throw kConnectFailed.error(withAdvice(withoutPassword(e.description())));
    } catch (const std::exception& e) {
        throw kConnectFailed.error(withoutPassword(e.what()));
    }
}

void config::load() {
    readStored();

    bool failed = false;
    try {
        connect();
    } catch (const RaisedError& e) {
        if (e.number() != kErrConnectFailed) throw;
        failed = true;
    }
    if (failed) configure();
}

void config::readStored() {
    _Registry& reg = registry();
    LONG hive = currentUserHive(reg);
    server_ = readValue(reg, hive, kSettingsKeyPath, "server");
    alias_ = readValue(reg, hive, kSettingsKeyPath, "alias");
    username_ = readValue(reg, hive, kSettingsKeyPath, "username");
    std::string stored = readValue(reg, hive, kSettingsKeyPath, "password");
    password_ = Crypt("D", scramblerKey(), stored);
    historyFile_ = readValue(reg, hive, kSettingsKeyPath, kHistoryFileValue);
    trustServerCertificate_ =
        text::equalsNoCase(readValue(reg, hive, kSettingsKeyPath, kTrustCertificateValue), "yes");
}

void config::configure() {
    for (;;) {
        prompts_.showConfigDialog(*this);
        try {
            connect();
            save();
            return;
        } catch (const RaisedError& e) {
            if (e.number() != kErrConnectFailed) throw;
            if (!prompts_.askCheckConfiguration(e.description())) throw kUserExit.error();
        }
    }
}

namespace {

// The Registry class reads back no text whose end lies past a 16-bit position.
constexpr size_t kMaxStoredTextLength = 32766;

constexpr const char* kOutsideCodePage =
    "holds characters outside the Western European (Windows-1252) character set, which the "
    "registry cannot hold.";

// Why `value` would not come back from the registry as typed, or empty when
// it would: the registry holds Windows-1252 codes, a NUL ends the text, and
// the Registry class cannot read a longer text back.
std::string whyNotStorable(const std::string& value) {
    std::string codes;
    const bool representable = text::utf8ToWindows1252(value, codes, text::Malformed::replace);
    if (!representable) return kOutsideCodePage;
    if (codes.find('\0') != std::string::npos)
        return "holds a NUL character, at which the registry would cut it.";
    if (codes.size() > kMaxStoredTextLength)
        return "is " + std::to_string(codes.size()) + " characters long; at most " +
               std::to_string(kMaxStoredTextLength) + " can be read back.";
    return {};
}

}  // namespace

void config::warnNotStored(const char* setting, const std::string& why) {
    prompts_.warnSettingNotStored(std::string("The ") + setting + " " + why +
                                  " It was used for this connection, but an empty " + setting +
                                  " was stored in its place; you will be asked for it at the "
                                  "next start.");
}

// A value that would not come back as typed is not stored; an empty one is,
// and the user is told, so the next start asks for it instead of connecting
// with a changed value or failing on every start.
std::string config::storable(const char* setting, const std::string& value) {
    const std::string why = whyNotStorable(value);
    if (why.empty()) return value;
    warnNotStored(setting, why);
    return {};
}

// The stored form of the password, checked to come back as typed: its
// scrambled form is twice as long as the password, and codes 0 and 255 may
// come back swapped.
std::string config::scrambledPasswordToStore() {
    const std::string& key = scramblerKey();
    std::string why;
    std::string codes;
    const bool representable = text::utf8ToWindows1252(password_, codes, text::Malformed::replace);
    if (!representable) {
        why = kOutsideCodePage;
    } else if (codes.size() > static_cast<size_t>(kMaxScrambledTextLength)) {
        why = "is " + std::to_string(codes.size()) + " characters long; at most " +
              std::to_string(kMaxScrambledTextLength) + " can be stored.";
    } else {
        for (int attempt = 0; attempt < kSeedAttempts; ++attempt) {
            std::string scrambled = scrambler_.Crypt("E", key, password_);
            if (scrambler_.Crypt("D", key, scrambled) == password_) return scrambled;
        }
        why =
            "holds a character (code 0 or 255) that the stored form does not bring back "
            "unchanged.";
    }
    warnNotStored("password", why);
    return scrambler_.Crypt("E", key, "");
}

void config::save() {
    _Registry& reg = registry();
    LONG hive = currentUserHive(reg);
    Bstr path(kSettingsKeyPath);
    VARIANT_BOOL exists = VARIANT_FALSE;
    checkStatus(reg.regDoes_Key_Exist(hive, path.get(), &exists), kRegistrySource,
                "Looking for the settings key");
    if (exists == VARIANT_FALSE) {
        Variant ignored;
        checkStatus(reg.regCreate_A_Key(hive, path.get(), ignored.get()), kRegistrySource,
                    "Creating the settings key");
    }
    writeValue(reg, hive, path.get(), "server", storable("server", server_));
    writeValue(reg, hive, path.get(), "alias", storable("database", alias_));
    writeValue(reg, hive, path.get(), "username", storable("user name", username_));
    writeValue(reg, hive, path.get(), kHistoryFileValue, storable("history file", historyFile_));

    Bstr valueName("password");
    Bstr scrambled(scrambledPasswordToStore());
    VARIANT data;
    VariantInit(&data);
    data.vt = VT_BSTR;
    data.bstrVal = scrambled.get();  // still owned by `scrambled`
    checkStatus(reg.regCreate_Key_Value(hive, path.get(), valueName.get(), &data), kRegistrySource,
                "Storing \"password\"");
}

}  // namespace torvane
