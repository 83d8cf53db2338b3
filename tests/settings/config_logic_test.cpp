// The sequences of load, configure and connect against the real Registry
// class in a private store, with scripted answers and connections.
#include "settings/config.h"

#include <gtest/gtest.h>

#include <functional>

#include "database/connection_string.h"
#include "database/database_errors.h"
#include "database/raised_error.h"
#include "tests/settings/fake_connection.h"
#include "tests/settings/fake_random.h"
#include "tests/settings/registry_home.h"
#include "tests/settings/scripted_prompts.h"

namespace torvane {
namespace {

using namespace torvane::testing;
using Events = std::vector<std::string>;

// Runs a config object through start-up, the settings dialog and saving, and checks what it asked,
// opened and stored. The fixture holds two queues that steer each run: connection outcomes and
// prompt answers. Both are handed to config by reference, so a test may fill them before or after
// makeConfig but must do so before load or configure. A typical run tries the stored values, shows
// the dialog after a failed attempt, asks whether to go on after a further failure, and saves once
// a connection opens. A second config built by makeConfig then stands for the next program start,
// reading what the first one stored.
const std::string kKey = kSettingsKeyPath;

class ConfigSequence : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs against
        // a store that could not be prepared. The settings are then deleted because several tests
        // rely on the key being absent at the start.
        ASSERT_NO_THROW(useFreshRegistryHome());
        deleteSettings();
    }

    // Draws for seeds, in order; each save takes one when the password
    // comes back unchanged.
    std::unique_ptr<config> makeConfig(const std::vector<int>& seeds = {1}) {
        // The script must hold enough draws for every save in the test. One draw too many raises a
        // logic_error from the generator instead of quietly giving an unplanned seed.
        auto random = std::make_unique<ScriptedRandom>();
        for (int s : seeds) random->push(drawForSeed(s));
        // A plain pointer kept before ownership moves into config, so that a test can count
        // reseeds. It refers to the generator of the latest makeConfig call and is valid only
        // while that config keeps it.
        random_ = random.get();
        return std::make_unique<config>(prompts, fakeConnections(connections), std::move(random));
    }

    std::optional<std::string> stored(const char* name) { return storedText(kKey, name); }

    // The fourth element of s is not read: the password must be passed already scrambled. A test
    // can therefore store a form that no save produced, such as an empty text without a seed.
    void storeSettings(const Settings& s, const std::string& scrambledPassword) {
        storeText(kKey, "server", s[0]);
        storeText(kKey, "alias", s[1]);
        storeText(kKey, "username", s[2]);
        storeText(kKey, "password", scrambledPassword);
    }

    ScriptedPrompts prompts;
    ConnectionLog connections;
    ScriptedRandom* random_ = nullptr;
};

// "abc" under WREXO with seed 1 is "0135C56C" (worked by hand in the
// scrambler's tests).
constexpr const char* kAbcSeed1 = "0135C56C";

// The error `f` raises; the test fails when it raises none.
RaisedError raisedBy(const std::function<void()>& f) {
    try {
        f();
    } catch (const RaisedError& e) {
        // Returning a copy lets the caller check number, source and description after the handler
        // has ended.
        return e;
    }
    // ADD_FAILURE records the failure and goes on. FAIL() would not compile here, because it
    // returns without a value. The dummy error below then lets the caller's own checks run.
    ADD_FAILURE() << "no error";
    return RaisedError(0, "", "");
}

// Adds no quotes, so it gives the expected string only for values that need none. Tests with outer
// blanks, semicolons or quotes spell out the whole text instead.
std::string connectionString(const Settings& s) {
    return "Provider=sqloledb;Data Source=" + s[0] + ";Initial Catalog=" + s[1] +
           ";User Id=" + s[2] + ";Password=" + s[3];
}

TEST_F(ConfigSequence, LoadWithGoodSettingsConnectsAndWritesNothing) {
    const Settings s{"srv", "crm", "sa", "abc"};
    storeSettings(s, kAbcSeed1);
    // The outcome queue is empty, which the fake connection takes as success on the first attempt.
    auto cfg = makeConfig();
    cfg->load();
    EXPECT_EQ(connections.opened, std::vector<std::string>{connectionString(s)});
    EXPECT_TRUE(cfg->conn().isOpen());
    EXPECT_EQ(cfg->password(), "abc");
    EXPECT_TRUE(prompts.events.empty());
    EXPECT_EQ(stored("password"), kAbcSeed1);
    // Reading the scrambler keys must not create their registry key; the defaults serve while it
    // is absent.
    EXPECT_FALSE(keyExists(kScramblerKeyPath));
    // Saving reseeds the generator, so a count of zero shows that load did not save.
    EXPECT_EQ(random_->reseeds, 0);
}

TEST_F(ConfigSequence, FirstRunTriesEmptyValuesThenOpensAnEmptyDialog) {
    // The first outcome is for load's own attempt with the empty stored values, the second for the
    // values typed in the dialog.
    connections.outcomes = {false, true};
    prompts.okWith({"srv", "crm", "sa", "abc"});
    auto cfg = makeConfig({1});
    cfg->load();
    EXPECT_EQ(connections.opened.front(), connectionString({"", "", "", ""}));
    // No message box comes before the first dialog: a failed attempt in load leads straight to it.
    // The box appears only after an attempt that followed a dialog.
    EXPECT_EQ(prompts.events, (Events{"dialog"}));
    EXPECT_EQ(prompts.dialogShowed.front(), (Settings{"", "", "", ""}));
    EXPECT_EQ(stored("server"), "srv");
    EXPECT_EQ(stored("alias"), "crm");
    EXPECT_EQ(stored("username"), "sa");
    EXPECT_EQ(stored("password"), kAbcSeed1);
    EXPECT_TRUE(cfg->conn().isOpen());
}

TEST_F(ConfigSequence, CancelInTheDialogAtStartUpRetriesTheStoredValues) {
    const Settings s{"srv", "crm", "sa", "abc"};
    storeSettings(s, kAbcSeed1);
    // Three attempts are expected: one by load, then one after each cancelled dialog. Cancelling
    // the dialog only keeps the values as they were; it is the refusal in the message box that
    // ends the loop.
    connections.outcomes = {false, false, false};
    prompts.cancel();
    prompts.answer(true);
    prompts.cancel();
    prompts.answer(false);
    auto cfg = makeConfig();
    try {
        cfg->load();
        FAIL() << "no error";
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.number(), 100);
        EXPECT_EQ(e.source(), "config.configure");
        EXPECT_EQ(e.description(), "User Exit");
    }
    EXPECT_EQ(prompts.events, (Events{"dialog", "ask", "dialog", "ask"}));
    EXPECT_EQ(connections.opened, std::vector<std::string>(3, connectionString(s)));
    EXPECT_EQ(stored("password"), kAbcSeed1);
    EXPECT_EQ(random_->reseeds, 0);
    // Also catches a loop that stops early and leaves scripted answers unused.
    EXPECT_TRUE(prompts.scriptUsedUp());
}

TEST_F(ConfigSequence, OkInTheMessageBoxReopensTheDialogWithTheValuesJustTried) {
    // "C8" is the seed 200 with no characters after it, the scrambled form of an empty password.
    storeSettings({"stored", "db", "u", ""}, "C8");
    auto cfg = makeConfig();
    connections.outcomes = {false, false, true};
    prompts.okWith({"tried", "db2", "u2", "pw2"});
    prompts.answer(true);
    prompts.okWith({"good", "db3", "u3", "abc"});
    cfg->load();
    ASSERT_EQ(prompts.dialogShowed.size(), 2u);
    EXPECT_EQ(prompts.dialogShowed[0], (Settings{"stored", "db", "u", ""}));
    // The second dialog shows the rejected values, not the stored ones, so the user can correct a
    // single field without typing the rest again.
    EXPECT_EQ(prompts.dialogShowed[1], (Settings{"tried", "db2", "u2", "pw2"}));
    EXPECT_EQ(prompts.descriptions.at(0), connections.failureText);
    EXPECT_EQ(stored("server"), "good");
    EXPECT_EQ(stored("password"), kAbcSeed1);
}

TEST_F(ConfigSequence, CancelInTheMessageBoxRaisesUserExitAndStoresNothing) {
    auto cfg = makeConfig();
    // configure opens the dialog before it tries to connect, so this one failure belongs to the
    // typed values. After load it would have belonged to the stored ones.
    connections.outcomes = {false};
    prompts.okWith({"srv", "crm", "sa", "abc"});
    prompts.answer(false);
    try {
        cfg->configure();
        FAIL() << "no error";
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.number(), kErrUserExit);
        EXPECT_EQ(e.source(), "config.configure");
        EXPECT_EQ(e.description(), "User Exit");
    }
    // Saving comes after a successful connection, so a failed attempt does not even create the
    // key.
    EXPECT_FALSE(keyExists(kKey));
    EXPECT_EQ(cfg->server(), "srv");  // the members keep the failed values
    EXPECT_FALSE(cfg->conn().isOpen());
}

TEST_F(ConfigSequence, ThreeFailuresThenSuccessGiveFourDialogsThreeBoxesOneSave) {
    auto cfg = makeConfig({1});
    // Creates the connection while it is still closed. The fake's Close raises 3704 on a closed
    // connection, so configure has to cope with one that exists but was not opened. The count
    // below shows that the same object serves all four attempts.
    cfg->conn();
    // Queues false, false, false, true, one outcome for each of the four dialogs.
    failTimes(connections, 3);
    for (int k = 0; k < 3; ++k) {
        prompts.okWith({"s" + std::to_string(k), "d", "u", "p"});
        prompts.answer(true);
    }
    prompts.okWith({"srv", "crm", "sa", "abc"});
    cfg->configure();
    EXPECT_EQ(prompts.events,
              (Events{"dialog", "ask", "dialog", "ask", "dialog", "ask", "dialog"}));
    EXPECT_EQ(connections.opened.size(), 4u);
    EXPECT_EQ(connections.created, 1);
    EXPECT_TRUE(cfg->conn().isOpen());
    EXPECT_EQ(random_->reseeds, 1);  // one save
    EXPECT_EQ(stored("server"), "srv");
    EXPECT_EQ(stored("password"), kAbcSeed1);
}

TEST_F(ConfigSequence, ConfigureFromTheMenuClosesAndReopensTheConnection) {
    storeSettings({"srv", "crm", "sa", "abc"}, kAbcSeed1);
    // The draw for seed 2 is still there when configure saves, because load takes none.
    auto cfg = makeConfig({2});
    cfg->load();
    prompts.cancel();  // the same values, saved again with a new seed
    cfg->configure();
    // The open connection is closed once before the second Open; both attempts are in the log.
    EXPECT_EQ(connections.closes, 1);
    EXPECT_EQ(connections.opened.size(), 2u);
    EXPECT_TRUE(cfg->conn().isOpen());
    // Seed 2: a 61: (97 + 2) = 99 = 63; 63 ^ 57 = 34. b 62: (98 + 52) = 150 = 96;
    // 96 ^ 52 = C4. c 63: (99 + 196) mod 255 = 40 = 28; 28 ^ 45 = 6D.
    EXPECT_EQ(stored("password"), "0234C46D");
}

TEST_F(ConfigSequence, EachSaveDrawsANewSeed) {
    auto cfg = makeConfig({1, 2});
    prompts.okWith({"srv", "crm", "sa", "abc"});
    // The cancel belongs to the second configure call. It leaves the values alone, yet they are
    // connected with and saved again, which takes the second draw.
    prompts.cancel();
    cfg->configure();
    std::string first = *stored("password");
    cfg->configure();
    std::string second = *stored("password");
    EXPECT_NE(first, second);
    // The seed travels in the first two digits of the text, so both forms can be read with the
    // same key and without knowing the draw.
    EXPECT_EQ(cfg->Crypt("D", "WREXO", first), "abc");
    EXPECT_EQ(cfg->Crypt("D", "WREXO", second), "abc");
}

TEST_F(ConfigSequence, AStoredEmptyPasswordReadsEmptyAndIsStoredAsTheSeedAlone) {
    // The stored text is wholly empty here, without even a seed. It must read as an empty
    // password, just as the "C8" written by the later save does: 200 = 12 * 16 + 8.
    storeSettings({"srv", "crm", "sa", ""}, "");
    auto cfg = makeConfig({200});
    cfg->load();
    EXPECT_EQ(cfg->password(), "");
    EXPECT_EQ(connections.opened.back(), connectionString({"srv", "crm", "sa", ""}));
    prompts.cancel();
    cfg->configure();
    EXPECT_EQ(stored("password"), "C8");
}

TEST_F(ConfigSequence, BlanksReachTheServerAndComeBackTrimmed) {
    auto cfg = makeConfig({1});
    prompts.okWith({" srv ", "my db", " sa", "abc "});
    cfg->configure();
    // Only values with outer blanks are quoted, since those blanks would otherwise be lost in
    // parsing. The blank inside "my db" needs no quotes.
    EXPECT_EQ(connections.opened.back(),
              "Provider=sqloledb;Data Source=\" srv \";Initial Catalog=my db;User Id=\" sa\";"
              "Password=\"abc \"");
    EXPECT_EQ(stored("server"), "srv");
    EXPECT_EQ(stored("alias"), "my db");
    EXPECT_EQ(stored("username"), "sa");

    auto next = makeConfig();
    next->load();
    EXPECT_EQ(next->server(), "srv");
    EXPECT_EQ(next->username(), "sa");
    EXPECT_EQ(next->password(), "abc ");  // the scrambled form has no outer blanks
}

// The history file is kept beside the connection: stored with the other
// settings after a connection succeeds, read back by the next start, and a
// cleared one stored empty.
TEST_F(ConfigSequence, TheHistoryFileIsStoredBesideTheConnection) {
    auto cfg = makeConfig({1, 1});
    EXPECT_EQ(cfg->historyFile(), "");
    cfg->setHistoryFile("/var/lib/crm/history.sqlite");
    prompts.okWith({"srv", "crm", "sa", "abc"});
    cfg->configure();
    EXPECT_EQ(stored(kHistoryFileValue), "/var/lib/crm/history.sqlite");

    auto next = makeConfig();
    next->readStored();
    EXPECT_EQ(next->historyFile(), "/var/lib/crm/history.sqlite");
    next->setHistoryFile("");
    prompts.okWith({"srv", "crm", "sa", "abc"});
    next->configure();
    EXPECT_EQ(stored(kHistoryFileValue), "");
    EXPECT_EQ(stored("server"), "srv");
}

// Quoting keeps a semicolon from starting a new setting, and a quote inside a quoted value is
// doubled. So pa;ss="x" becomes "pa;ss=""x""", and parsing gives back the typed text.
TEST_F(ConfigSequence, ValuesThatLookLikeSettingsStayValues) {
    auto cfg = makeConfig({1});
    prompts.okWith({"srv;Database=master", "crm", "sa", "pa;ss=\"x\""});
    cfg->configure();
    EXPECT_EQ(connections.opened.back(),
              "Provider=sqloledb;Data Source=\"srv;Database=master\";Initial Catalog=crm;"
              "User Id=sa;Password=\"pa;ss=\"\"x\"\"\"");
    auto pairs = parseConnectionString(connections.opened.back());
    EXPECT_EQ(connectionValue(pairs, "Password"), "pa;ss=\"x\"");
    EXPECT_EQ(connectionValue(pairs, "Data Source"), "srv;Database=master");
}

TEST_F(ConfigSequence, ReadingConnBeforeConnectGivesAClosedConnection) {
    auto cfg = makeConfig();
    Connection& first = cfg->conn();
    EXPECT_FALSE(first.isOpen());
    // The connection is made on first use and then kept. The same address both times shows that a
    // caller may hold the reference between reads.
    EXPECT_EQ(&cfg->conn(), &first);
    EXPECT_EQ(connections.created, 1);
    EXPECT_TRUE(connections.opened.empty());
}

TEST_F(ConfigSequence, ConnectFailureIsError200WithTheClientsDescriptionButNoPassword) {
    auto cfg = makeConfig();
    cfg->setServer("srv");
    cfg->setPassword("s3cret-pass");
    // The password now reaches the error text twice: inside the failure text and in the connection
    // string that the fake appends.
    connections.echoConnectionString = true;
    connections.failureText = "Login failed; password s3cret-pass rejected";
    connections.outcomes = {false};
    const RaisedError e = raisedBy([&] { cfg->connect(); });
    EXPECT_EQ(e.number(), 200);
    EXPECT_EQ(e.source(), "Config.Connect");
    EXPECT_NE(e.description().find("Login failed; password"), std::string::npos);
    // Searches for the first part of the password only, so a partly removed password fails the
    // check too.
    EXPECT_EQ(e.description().find("s3cret"), std::string::npos) << e.description();
}

TEST_F(ConfigSequence, TrustingTheCertificateIsAnAdministratorsChoiceInTheRegistry) {
    const Settings s{"srv", "crm", "sa", "abc"};
    const struct {
        const char* stored;  // nullptr: no value
        bool trusted;
    } cases[] = {{nullptr, false}, {"no", false}, {"YES", true}, {"yes", true}};
    for (const auto& c : cases) {
        deleteSettings();
        storeSettings(s, kAbcSeed1);
        if (c.stored) storeText(kKey, kTrustCertificateValue, c.stored);
        // The log is shared by all cases, so the previous case's string has to go before the whole
        // list is compared.
        connections.opened.clear();
        makeConfig()->load();
        EXPECT_EQ(connections.opened,
                  std::vector<std::string>{connectionString(s) +
                                           (c.trusted ? ";TrustServerCertificate=yes" : "")})
            << (c.stored ? c.stored : "(none)");
    }
}

TEST_F(ConfigSequence, AnUntrustedCertificateIsExplainedWithHowToTrustIt) {
    auto cfg = makeConfig();
    connections.failureText = std::string(kUntrustedCertificateDescription) +
                              "\n[Microsoft]SSL Provider: certificate verify failed";
    connections.outcomes = {false};
    const RaisedError e = raisedBy([&] { cfg->connect(); });
    EXPECT_EQ(e.number(), 200);
    // rfind with position 0 can match only at the start, so this checks a prefix: the client's own
    // text comes first and the advice follows it.
    EXPECT_EQ(e.description().rfind(connections.failureText, 0), 0u) << e.description();
    EXPECT_NE(e.description().find(std::string("\"") + kTrustCertificateValue +
                                   "\" to \"yes\" under HKEY_CURRENT_USER\\" + kKey),
              std::string::npos)
        << e.description();
}

TEST_F(ConfigSequence, AClientThatCannotBeCreatedIsNoConnectionFailure) {
    // A factory that returns null stands for a client that cannot be created. New settings could
    // not cure that, so error 429 leaves load without a dialog.
    config cfg(prompts, [] { return std::unique_ptr<Connection>(); });
    EXPECT_EQ(raisedBy([&] { cfg.load(); }).number(), 429);
    EXPECT_TRUE(prompts.events.empty());  // no settings dialog for it
}

TEST_F(ConfigSequence, OtherErrorsPassThroughUnchanged) {
    auto cfg = makeConfig();
    connections.outcomes = {false};
    // The error is raised from inside the dialog, in the middle of load's retry loop. Only a
    // connection failure may lead to another round; this one must arrive with all five fields
    // intact.
    prompts.then([](config&) { throw RaisedError(5, "frm", "Invalid call", "help.hlp", 42); });
    try {
        cfg->load();
        FAIL() << "no error";
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.number(), 5);
        EXPECT_EQ(e.source(), "frm");
        EXPECT_EQ(e.description(), "Invalid call");
        EXPECT_EQ(e.helpFile(), "help.hlp");
        EXPECT_EQ(e.helpContext(), 42);
    }
}

// The Registry class unregistered for a scope, as when its library is missing.
struct RegistryClassGone {
    // Unregistering affects what later tests see, so the destructor registers the class again. It
    // does so also when an ASSERT leaves the test early.
    RegistryClassGone() : unregistered(runRegsvr(true)) {}
    ~RegistryClassGone() { runRegsvr(false); }
    const bool unregistered;
};

TEST_F(ConfigSequence, WithoutTheRegistryClassLoadAndSaveFailUnchanged) {
    const RegistryClassGone gone;
    ASSERT_TRUE(gone.unregistered);
    {
        auto cfg = makeConfig();
        try {
            cfg->load();
            FAIL() << "no error";
        } catch (const RaisedError& e) {
            // The number is a signed 32-bit value and this code has its top bit set, so it is
            // compared as unsigned.
            EXPECT_EQ(static_cast<uint32_t>(e.number()), 0x80040154u);
            EXPECT_NE(e.description().find("not registered"), std::string::npos);
        }
        // The settings are read before any connection is tried, so the failed read leaves the log
        // empty.
        EXPECT_TRUE(connections.opened.empty());
    }
    {
        auto cfg = makeConfig();
        prompts.okWith({"srv", "crm", "sa", "abc"});
        try {
            cfg->configure();
            FAIL() << "no error";
        } catch (const RaisedError& e) {
            EXPECT_EQ(static_cast<uint32_t>(e.number()), 0x80040154u);
        }
        // A failed save is not treated as a failed connection: no message box offers another try,
        // and the open connection stays open.
        EXPECT_TRUE(prompts.descriptions.empty());
        EXPECT_TRUE(cfg->conn().isOpen());  // the connection itself had worked
    }
}

TEST_F(ConfigSequence, TheScramblerKeysAreReadFromTheRegistry) {
    storeText(kScramblerKeyPath, "scramblerKey", "A");
    storeText(kScramblerKeyPath, "fallbackKey", "ab");
    auto cfg = makeConfig({1});
    prompts.okWith({"srv", "crm", "sa", "@A"});
    cfg->configure();
    // Key "A" is 41 and repeats. "@": 64 + 1 = 65 = 41; 41 ^ 41 = 0. "A": 65 + 0 = 65 = 41; again
    // 0. Each zero takes two places, padded with a blank.
    EXPECT_EQ(stored("password"), "01 0 0");              // hand-worked under key "A"
    // A blank key makes Crypt use the fallback key. Seed 10 is 16. E9 ^ 61 = 136; 136 - 16 = 120,
    // x. 1 ^ 62 = 99; 99 - 233 + 255 = 121, y. 1A ^ 61 = 123; 123 - 1 = 122, z.
    EXPECT_EQ(cfg->Crypt("D", "  ", "10E9 11A"), "xyz");  // hand-worked under "ab"

    auto next = makeConfig();
    next->load();
    EXPECT_EQ(next->password(), "@A");
}

// A setting that would not come back as typed is used for the connection of
// this run, stored empty, and named in the warning; the others are stored.
struct Unstorable {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    int setting;  // 0 server, 1 database, 2 user name, 3 password
    std::string value;
    // The draws the save may use. A password that does not come back unchanged takes more than
    // one.
    std::vector<int> seeds;
    const char* reason;  // words of the warning
};

class ConfigUnstorableSetting : public ConfigSequence,
                                public ::testing::WithParamInterface<Unstorable> {};

TEST_P(ConfigUnstorableSetting, IsUsedAsTypedButStoredEmpty) {
    const Unstorable& u = GetParam();
    Settings typed = {"srv", "crm", "sa", "pw"};
    typed[u.setting] = u.value;
    auto cfg = makeConfig(u.seeds);
    prompts.okWith(typed);
    cfg->configure();
    const char* const keys[] = {"Data Source", "Initial Catalog", "User Id", "Password"};
    // Parsing the string first makes the comparison independent of any quoting the value needed.
    EXPECT_EQ(connectionValue(parseConnectionString(connections.opened.back()), keys[u.setting]),
              u.value);
    ASSERT_EQ(prompts.warnings.size(), 1u);
    const char* const settingNames[] = {"The server ", "The database ", "The user name ",
                                        "The password "};
    // The warning must begin with the setting's name followed by the reason, which ties it to the
    // right field.
    EXPECT_EQ(prompts.warnings[0].rfind(std::string(settingNames[u.setting]) + u.reason, 0), 0u)
        << prompts.warnings[0];

    auto next = makeConfig();
    next->load();
    Settings expected = typed;
    // Only the refused setting is lost; the other three must come back as typed.
    expected[u.setting] = "";
    EXPECT_EQ(next->server(), expected[0]);
    EXPECT_EQ(next->alias(), expected[1]);
    EXPECT_EQ(next->username(), expected[2]);
    EXPECT_EQ(next->password(), expected[3]);
}

// The framework finds this by argument type, so it has to stay in the namespace of Unstorable.
// Without it a failure would print the bytes of the object.
void PrintTo(const Unstorable& u, std::ostream* os) {
    *os << u.name;
}

// Lengths stop at 32766 characters. A scrambled password takes two for the seed and two per
// character: 2 + 2 * 16382 = 32766 fits, while 16383 characters would need 32768. The text with a
// NUL passes its length explicitly, or it would end at the NUL. Its seventeen draws cap the
// retries: an eighteenth would throw.
const Unstorable kUnstorable[] = {
    {"server_outside_windows_1252", 0, "srv\xE2\x98\x83", {1}, "holds characters outside"},
    {"database_too_long", 1, std::string(32767, 'd'), {1}, "is 32767 characters long"},
    {"user_name_with_nul", 2, std::string("s\0a", 3), {1}, "holds a NUL"},
    {"password_outside_windows_1252", 3, "p\xE2\x98\x83ss", {1}, "holds characters outside"},
    {"password_too_long",
     3,
     std::string(kMaxScrambledTextLength + 1, 'x'),
     {1},
     "is 16383 characters long"},
    // A NUL comes back as 255 unless the carried value before it is 255:
    // with seed 1 every time it never is.
    {"password_code_zero", 3, std::string("a\0b", 3), std::vector<int>(17, 1),
     "holds a character (code 0 or 255)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConfigUnstorableSetting, ::testing::ValuesIn(kUnstorable),
                         [](const auto& info) { return std::string(info.param.name); });

// The longest value the registry reads back is stored and comes back.
TEST_F(ConfigSequence, TheLongestStorableDatabaseNameComesBack) {
    const std::string longest(32766, 'd');
    auto cfg = makeConfig({1});
    prompts.okWith({"srv", longest, "sa", "pw"});
    cfg->configure();
    EXPECT_TRUE(prompts.warnings.empty());
    auto next = makeConfig();
    next->load();
    EXPECT_EQ(next->alias(), longest);
}

TEST_F(ConfigSequence, ABlankScramblerKeyMeansTheDefaultKey) {
    storeText(kScramblerKeyPath, "scramblerKey", "   ");
    // The fourth setting can be left out because storeSettings does not read it.
    storeSettings({"srv", "crm", "sa"}, kAbcSeed1);  // "abc" under the default key
    auto cfg = makeConfig();
    cfg->load();
    EXPECT_EQ(cfg->password(), "abc");
}

// Another action gives an empty text before anything is read: with the
// Registry class gone, "E" fails but "e" does not.
TEST_F(ConfigSequence, CryptWithAnotherActionReadsNothing) {
    const RegistryClassGone gone;
    ASSERT_TRUE(gone.unregistered);
    auto cfg = makeConfig();
    for (const char* action : {"e", "d", "", "X"}) {
        EXPECT_EQ(cfg->Crypt(action, "WREXO", "abc"), "") << action;
    }
    // "E" fails although a key is passed in, so the scrambler goes to the registry before it uses
    // that key.
    EXPECT_THROW(cfg->Crypt("E", "WREXO", "abc"), RaisedError);
}

TEST_F(ConfigSequence, APasswordWithY255TakesAnotherSeedWhenTheFirstWouldSwapIt) {
    // Seed 255 under WREXO: (255 + 255) mod 255 = 0 would come back as code 0.
    auto cfg = makeConfig({255, 1});
    // The two bytes are UTF-8 for one character, code 255 in Windows-1252.
    prompts.okWith({"srv", "crm", "sa", "\xC3\xBF"});
    cfg->configure();
    EXPECT_TRUE(prompts.warnings.empty());
    // Both reseeds belong to a single save: one for the rejected seed 255 and one for seed 1.
    EXPECT_EQ(random_->reseeds, 2);
    // Seed 1: (255 + 1) mod 255 = 1; 1 ^ 57 = 56.
    EXPECT_EQ(stored("password"), "0156");
}

TEST_F(ConfigSequence, TheLongestStorablePasswordComesBack) {
    // 16382 characters, the length at which the scrambled form just fills the limit.
    const std::string longest(kMaxScrambledTextLength, 'x');
    auto cfg = makeConfig({1});
    prompts.okWith({"srv", "crm", "sa", longest});
    cfg->configure();
    EXPECT_TRUE(prompts.warnings.empty());
    auto next = makeConfig();
    next->load();
    EXPECT_EQ(next->password(), longest);
}

}  // namespace
}  // namespace torvane
