// torvane-access: why a user sees a group and who sees it, from the command
// line, on the stored connection settings or on a server named here. Data on
// standard output, everything else on standard error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "access/access_report.h"
#include "access/console.h"
#include "settings/config.h"
#include "text/case_fold.h"

namespace {

using namespace torvane;

// Exit statuses.
constexpr int kOk = 0;
constexpr int kNotFound = 1;
constexpr int kUsage = 2;
constexpr int kFailed = 3;

constexpr const char* kUsageText =
    "usage: torvane-access (--user \"LAST FIRST\"|USERCODE | --group FAMILY/NAME | --all)\n"
    "                      [--format csv|json|text] [--expand]\n"
    "                      [--server SERVER [--database NAME] [--login LOGIN]] [--timeout "
    "SECONDS]\n"
    "       torvane-access --help | --version\n"
    "\n"
    "  --user      the groups that user sees, with the route of each\n"
    "  --group     the users who see that group, with their routes\n"
    "  --all       every user's groups and routes\n"
    "  --format    csv (with a header row), json or text (the default)\n"
    "  --expand    a group owned by SYST00000001 once per user instead of once for every user\n"
    "  --server    sqlite:PATH or a SQL Server name instead of the stored settings; the\n"
    "              password is the stored one when server, database and login are the\n"
    "              stored ones, else it is asked for (never on the command line)\n"
    "  --timeout   seconds a statement may run, 0 (the default) for no limit\n"
    "  --help      this text; --version the program's version\n";

struct Options {
    // Asked for the usage or the version: nothing else is done.
    bool help = false, version = false;
    std::optional<access::Question> question;
    access::Format format = access::Format::Text;
    std::optional<std::string> server;
    std::string database, login;
    int timeout = 0;
};

struct UsageError {
    std::string what;
};

// A failure of this program's own, beside the raised errors of the ones it uses.
struct Failure {
    std::string what;
};

Options parse(int argc, char** argv) {
    Options o;
    auto setQuestion = [&](access::Question q) {
        if (o.question) throw UsageError{"Give one of --user, --group and --all."};
        o.question = std::move(q);
    };
    bool expand = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw UsageError{std::string(arg) + " needs a value."};
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            return o;
        } else if (arg == "--version") {
            o.version = true;
            return o;
        } else if (arg == "--user") {
            access::Question q;
            q.kind = access::Question::User;
            q.user = value();
            setQuestion(q);
        } else if (arg == "--group") {
            const std::string text = value();
            const auto key = parseGroupKey(text);
            if (!key) throw UsageError{"--group takes FAMILY/NAME, as Account/Key Accounts."};
            access::Question q;
            q.kind = access::Question::Group;
            q.group = *key;
            setQuestion(q);
        } else if (arg == "--all") {
            setQuestion(access::Question{});
        } else if (arg == "--format") {
            const auto format = access::parseFormat(value());
            if (!format) throw UsageError{"--format takes csv, json or text."};
            o.format = *format;
        } else if (arg == "--expand") {
            expand = true;
        } else if (arg == "--server") {
            o.server = value();
        } else if (arg == "--database") {
            o.database = value();
        } else if (arg == "--login") {
            o.login = value();
        } else if (arg == "--timeout") {
            const std::string text = value();
            char* end = nullptr;
            const long seconds = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || seconds < 0 || seconds > 0x7fffffffL)
                throw UsageError{"--timeout takes a whole number of seconds."};
            o.timeout = static_cast<int>(seconds);
        } else if (arg == "--password" || arg.substr(0, 11) == "--password=") {
            throw UsageError{
                "A password is never taken on the command line: it comes from the "
                "stored settings or is asked for."};
        } else {
            throw UsageError{"Unknown argument \"" + std::string(arg) + "\"."};
        }
    }
    if (!o.question) throw UsageError{"Give one of --user, --group and --all."};
    if (!o.server && (!o.database.empty() || !o.login.empty()))
        throw UsageError{"--database and --login go with --server."};
    o.question->expand = expand;
    return o;
}

std::string askPassword(const std::string& login, const std::string& server) {
    std::fprintf(stderr, "Password for %s on %s: ", login.c_str(), server.c_str());
    std::fflush(stderr);
    return access::readSecretLine();
}

// No dialog: a connection that fails is reported and not retried.
class NoPrompts : public ConfigPrompts {
  public:
    void showConfigDialog(config&) override {}
    bool askCheckConfiguration(const std::string&) override { return false; }
    void warnSettingNotStored(const std::string& why) override {
        std::fprintf(stderr, "torvane-access: %s\n", why.c_str());
    }
};

void connect(config& cfg, const Options& o) {
    std::optional<RaisedError> unreadable;
    try {
        cfg.readStored();
    } catch (const RaisedError& e) {
        unreadable = e;
    }
    if (!o.server) {
        if (unreadable) throw *unreadable;
        if (cfg.server().empty())
            throw Failure{
                "No connection settings are stored: give --server, or store them "
                "with Tools, Configuration in Torvane."};
    } else {
        const bool stored = !unreadable && cfg.server() == *o.server && cfg.alias() == o.database &&
                            cfg.username() == o.login;
        cfg.setServer(*o.server);
        cfg.setAlias(o.database);
        cfg.setUsername(o.login);
        // A file database checks no password.
        if (!stored)
            cfg.setPassword(text::startsWithNoCase(*o.server, "sqlite:")
                                ? std::string()
                                : askPassword(o.login, *o.server));
    }
    cfg.connect();
    cfg.conn().setCommandTimeout(o.timeout);
}

}  // namespace

int main(int argc, char** argv) {
    const access::ProgramSetup setup(argc, argv);
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "torvane-access: %s\n%s", e.what.c_str(), kUsageText);
        return kUsage;
    }
    if (options.help || options.version) {
        std::fputs(options.help ? kUsageText : "torvane-access " TORVANE_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kOk : kFailed;
    }
    try {
        NoPrompts prompts;
        config cfg(prompts);
        connect(cfg, options);
        auto writer = access::makeWriter(options.format, stdout);
        const bool showProgress = access::errorIsTerminal();
        const auto notFound = access::answer(
            cfg.conn(), *options.question, *writer,
            showProgress ? std::function<void(long, long)>([](long done, long all) {
                std::fprintf(stderr, "\rtorvane-access: %ld of %ld users", done, all);
                if (done >= all) std::fputs("\n", stderr);
                std::fflush(stderr);
            })
                         : std::function<void(long, long)>());
        if (notFound) {
            std::fprintf(stderr, "torvane-access: %s\n", notFound->what.c_str());
            return kNotFound;
        }
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, "torvane-access: cannot write the answer: %s\n",
                         std::strerror(errno));
            return kFailed;
        }
        return kOk;
    } catch (const Failure& e) {
        std::fprintf(stderr, "torvane-access: %s\n", e.what.c_str());
        return kFailed;
    } catch (const RaisedError& e) {
        std::fprintf(stderr, "torvane-access: %s\n", e.description().c_str());
        return kFailed;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "torvane-access: %s\n", e.what());
        return kFailed;
    }
}
