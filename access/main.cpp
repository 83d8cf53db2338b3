// torvane-access: why a user sees a group and who sees it, from the command
// line, on the stored connection settings or on a server named here. Data on
// standard output, everything else on standard error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/access_report.h"
#include "access/console.h"
#include "review/diff_report.h"
#include "review/report_file.h"
#include "review/review_report.h"
#include "review/snapshot_diff.h"
#include "review/why_not.h"
#include "settings/config.h"
#include "text/case_fold.h"
#include "visibility/user_list.h"

namespace {

using namespace torvane;

// Exit statuses.
constexpr int kOk = 0;
constexpr int kNotFound = 1;
constexpr int kUsage = 2;
constexpr int kFailed = 3;
// --diff: a snapshot that cannot be read, is no snapshot, is cut short or out
// of order.
constexpr int kBadSnapshot = 4;
// --diff: the snapshots differ (0 when they do not).
constexpr int kChanges = 5;
// --user with --group: the user does not see the group (0 when the user does).
constexpr int kDoesNotSee = 6;

// More rows than any report is read through.
constexpr long kMaxTop = 1000000;

// Also the manual page's synopsis, options and exit statuses, made from it at
// build time (packaging/debian/man/usage-man.cmake): the synopsis up to the
// first empty line, then paragraphs of entries, each "  TERM  what it does"
// with its further lines indented deeper, under an optional heading line
// ("exit status:").
constexpr const char* kUsageText =
    "usage: torvane-access (--user \"LAST FIRST\"|USERCODE | --group FAMILY/NAME | --all)\n"
    "                      [--format csv|json|text] [--expand]\n"
    "       torvane-access --user \"LAST FIRST\"|USERCODE --group FAMILY/NAME [--format ...]\n"
    "       torvane-access --diff OLD.csv [NEW.csv] [--format csv|json|text]\n"
    "       torvane-access --review [--format csv|json|text|html] [--top N]\n"
    "                      [--server SERVER [--database NAME] [--login LOGIN]] [--timeout "
    "SECONDS]\n"
    "       torvane-access --help | --version\n"
    "\n"
    "  --user      the groups that user sees, with the route of each\n"
    "  --group     the users who see that group, with their routes\n"
    "  --all       every user's groups and routes\n"
    "  --user with --group  whether that user sees that group: its routes, or its\n"
    "              owners and the grants that would give access (status 0 or 6)\n"
    "  --diff      what changed from the snapshot OLD.csv (written by --all --format csv,\n"
    "              with or without --expand) to NEW.csv or to the database now\n"
    "              (status 0 no change, 5 changes)\n"
    "  --review    groups nobody sees, stranded, the widest, name clashes, users who see\n"
    "              nothing and who see the most, and the counts\n"
    "  --top       how many of the widest groups and of the users who see the most (20)\n"
    "  --format    csv (with a header row), json or text (the default); html for --review\n"
    "  --expand    a group owned by SYST00000001 once per user instead of once for every user\n"
    "  --server    sqlite:PATH or a SQL Server name instead of the stored settings; the\n"
    "              password is the stored one when server, database and login are the\n"
    "              stored ones, else it is asked for (never on the command line)\n"
    "  --timeout   seconds a statement may run, 0 (the default) for no limit\n"
    "  --help      this text\n"
    "  --version   the program's version\n"
    "\n"
    "exit status:\n"
    "  0  answered (possibly with no rows); --diff: no change; --user with --group:\n"
    "     the user sees the group\n"
    "  1  no such user or group\n"
    "  2  wrong arguments\n"
    "  3  no connection, or a database failure\n"
    "  4  --diff: a snapshot that cannot be read, is not one, is cut short or out of\n"
    "     order\n"
    "  5  --diff: the snapshots differ\n"
    "  6  --user with --group: the user (or one of the users of that name) does not\n"
    "     see the group\n";

struct Options {
    // Asked for the usage or the version: nothing else is done.
    bool help = false, version = false;
    std::optional<access::Question> question;
    // --user and --group together: the why-not question.
    bool whyNot = false;
    std::string typedUser;
    GroupKey group;
    std::optional<std::string> diffOld, diffNew;
    bool review = false;
    int top = 20;
    std::string formatName = "text";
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
    std::vector<access::Question> asked;
    auto setQuestion = [&](access::Question q) { asked.push_back(std::move(q)); };
    bool expand = false, topGiven = false;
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
        } else if (arg == "--diff") {
            if (o.diffOld) throw UsageError{"--diff is given once."};
            o.diffOld = value();
            if (o.diffOld->substr(0, 2) == "--") throw UsageError{"--diff needs OLD.csv first."};
            if (i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--")
                o.diffNew = argv[++i];
        } else if (arg == "--review") {
            o.review = true;
        } else if (arg == "--top") {
            const std::string text = value();
            char* end = nullptr;
            const long n = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || n < 1 || n > kMaxTop)
                throw UsageError{"--top takes a whole number from 1 to " + std::to_string(kMaxTop) +
                                 "."};
            o.top = static_cast<int>(n);
            topGiven = true;
        } else if (arg == "--format") {
            o.formatName = value();
            if (o.formatName != "html") {
                const auto format = access::parseFormat(o.formatName);
                if (!format) throw UsageError{"--format takes csv, json, text or html."};
                o.format = *format;
            }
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
    const auto kindAsked = [&](access::Question::Kind k) {
        for (const auto& q : asked)
            if (q.kind == k) return true;
        return false;
    };
    constexpr const char* kOneQuestion =
        "Give one of --user, --group, --all, --user with --group, --diff and --review.";
    const bool pair = asked.size() == 2 && kindAsked(access::Question::User) &&
                      kindAsked(access::Question::Group);
    const std::size_t questions =
        (pair ? 1 : asked.size()) + (o.diffOld ? 1 : 0) + (o.review ? 1 : 0);
    if (questions != 1) throw UsageError{kOneQuestion};
    if (pair) {
        o.whyNot = true;
        for (const auto& q : asked) {
            if (q.kind == access::Question::User) o.typedUser = q.user;
            if (q.kind == access::Question::Group) o.group = q.group;
        }
    } else if (!asked.empty()) {
        o.question = asked.front();
        o.question->expand = expand;
    }
    if (expand && !o.question) throw UsageError{"--expand goes with --group and --all."};
    if (topGiven && !o.review) throw UsageError{"--top goes with --review."};
    if (o.formatName == "html" && !o.review) throw UsageError{"--format html goes with --review."};
    if (!o.server && (!o.database.empty() || !o.login.empty()))
        throw UsageError{"--database and --login go with --server."};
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

review::AnswerFormat answerFormat(access::Format f) {
    switch (f) {
        case access::Format::Csv:
            return review::AnswerFormat::Csv;
        case access::Format::Json:
            return review::AnswerFormat::Json;
        case access::Format::Text:
            break;
    }
    return review::AnswerFormat::Text;
}

// The answer is on its way out only when standard output took all of it.
int written(int status) {
    std::cout.flush();
    if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "torvane-access: cannot write the answer: %s\n", std::strerror(errno));
        return kFailed;
    }
    return status;
}

// Users done on standard error when it is a terminal.
void showProgress(long done, long all) {
    std::fprintf(stderr, "\rtorvane-access: %ld of %ld users", done, all);
    if (done >= all) std::fputs("\n", stderr);
    std::fflush(stderr);
}

int diff(const Options& o, Connection* conn) {
    review::DiffReport report(answerFormat(o.format), *o.diffOld,
                              o.diffNew ? *o.diffNew : std::string("the database"));
    if (o.diffNew) {
        review::diffSnapshots(*o.diffOld, *o.diffNew, report);
    } else {
        long all = 0;
        if (access::errorIsTerminal()) {
            auto rs = conn->Execute("select count(*) from sysdba.userinfo");
            all = rs->atEOF() ? 0 : std::stol(fieldText(rs->Fields(0)));
        }
        review::diffSnapshotWithDatabase(
            *o.diffOld, *conn, report,
            access::errorIsTerminal()
                ? std::function<void(long)>([&](long done) { showProgress(done, all); })
                : std::function<void(long)>());
    }
    report.writeTo(std::cout);
    return written(report.counts().total() == 0 ? kOk : kChanges);
}

int reviewAll(const Options& o, config& cfg, int argc, char** argv) {
    struct TerminalProgress : review::ReviewProgress {
        bool step(long done, long total) override {
            showProgress(done, total);
            return true;
        }
    } terminal;
    review::ReviewOptions options;
    options.top = o.top;
    const review::Review found =
        review::runReview(cfg.conn(), options, access::errorIsTerminal() ? &terminal : nullptr);
    // The options as typed: a password is never among them.
    std::string typed;
    for (int i = 1; i < argc; ++i) typed += (i > 1 ? " " : "") + std::string(argv[i]);
    const review::RunDetails run = review::runDetailsNow(cfg.server(), cfg.alias(), typed);
    const review::ReviewFormat format = o.formatName == "html"   ? review::ReviewFormat::Html
                                        : o.formatName == "csv"  ? review::ReviewFormat::Csv
                                        : o.formatName == "json" ? review::ReviewFormat::Json
                                                                 : review::ReviewFormat::Text;
    review::writeReview(std::cout, found, run, format);
    return written(kOk);
}

int whyNot(const Options& o, Connection& conn) {
    review::WhyNotAnswer answer;
    if (const auto notFound = review::whyNot(conn, o.typedUser, o.group, answer)) {
        std::fprintf(stderr, "torvane-access: %s\n", notFound->what.c_str());
        return kNotFound;
    }
    review::writeWhyNot(std::cout, answer, answerFormat(o.format));
    return written(answer.allSee() ? kOk : kDoesNotSee);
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
        // Two files need no connection.
        if (options.diffOld && options.diffNew) return diff(options, nullptr);
        NoPrompts prompts;
        config cfg(prompts);
        connect(cfg, options);
        if (options.diffOld) return diff(options, &cfg.conn());
        if (options.review) return reviewAll(options, cfg, argc, argv);
        if (options.whyNot) return whyNot(options, cfg.conn());
        auto writer = access::makeWriter(
            options.format, stdout,
            options.question->expand && options.question->kind != access::Question::User);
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
    } catch (const review::SnapshotError& e) {
        std::fprintf(stderr, "torvane-access: %s\n", e.what());
        return kBadSnapshot;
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
