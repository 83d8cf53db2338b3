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
#include "access/history_options.h"
#include "access/history_questions.h"
#include "access/program.h"
#include "history/moment.h"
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

using access::Failure;
using access::kBadSnapshot;
using access::kChanges;
using access::kDoesNotSee;
using access::kFailed;
using access::kNotFound;
using access::kNotRecorded;
using access::kOk;
using access::kUsage;
using access::UsageError;
using access::written;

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
    "       torvane-access --record [--history FILE] [--server SERVER ...]\n"
    "       torvane-access (--user ... | --group ... | --all | --diff OLD.csv | --review)\n"
    "                      --at WHEN [--history FILE] [--format ...]\n"
    "       torvane-access --timeline (--user \"LAST FIRST\"|USERCODE | --group FAMILY/NAME)\n"
    "                      [--history FILE] [--format csv|json|text]\n"
    "       torvane-access --diff --since WHEN [--until WHEN] [--history FILE] [--format ...]\n"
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
    "  --history   the history file, instead of the one set beside the connection\n"
    "  --record    the security tables of the database recorded into the history\n"
    "  --at        the question as it stood at WHEN, from the history alone: no server,\n"
    "              no password; WHEN is a date or a date and time, ISO 8601, local time\n"
    "              unless a zone is given: 2026-06-30, 2026-06-30T02:00,\n"
    "              2026-06-30T02:00+02:00, ...Z\n"
    "  --timeline  when each access of the user, the group or both began and ended,\n"
    "              between which two recordings, and the user's and the group's changes\n"
    "  --since     with --diff: what changed from WHEN to --until WHEN (the last\n"
    "              recording when not given), from the history alone\n"
    "  --until     with --diff --since: the later moment, as WHEN\n"
    "  --help      this text\n"
    "  --version   the program's version\n"
    "\n"
    "exit status:\n"
    "  0  answered (possibly with no rows); --diff: no change; --user with --group:\n"
    "     the user sees the group; --record: recorded, with changes\n"
    "  1  no such user or group\n"
    "  2  wrong arguments\n"
    "  3  no connection, a database failure, or a history refused or failing\n"
    "  4  --diff: a snapshot that cannot be read, is not one, is cut short or out of\n"
    "     order\n"
    "  5  --diff: the snapshots differ\n"
    "  6  --user with --group: the user (or one of the users of that name) does not\n"
    "     see the group\n"
    "  7  --record: recorded, and nothing had changed since the last recording\n"
    "  8  --at, --since, --until: nothing was recorded at or before that moment\n";

// What the command line asked for, as parse() leaves it. On return from parse(), unless help or
// version is set, one kind of question stands: question, whyNot, diffOld, diffMoments, review or
// history.record. main() relies on this when it reads question without testing it.
struct Options {
    // Asked for the usage or the version: nothing else is done.
    bool help = false, version = false;
    // Set when one of --user, --group or --all stands alone. It stays empty for the pair of --user
    // and --group, whose parts go to typedUser and group instead.
    std::optional<access::Question> question;
    // --user and --group together: the why-not question.
    bool whyNot = false;
    std::string typedUser;
    GroupKey group;
    // diffNew is never set without diffOld. With diffOld alone the newer side is the live
    // database, or a recording when --at is given.
    std::optional<std::string> diffOld, diffNew;
    bool review = false;
    int top = 20;
    // The name is kept beside the parsed format because html has no access::Format value. With
    // html, format keeps what it held before, Text unless an earlier --format set another, so code
    // that must tell html apart looks at formatName.
    std::string formatName = "text";
    access::Format format = access::Format::Text;
    // Empty means the stored settings are used. An empty database or login with a server given is
    // taken as typed, not filled in from the stored settings.
    std::optional<std::string> server;
    std::string database, login;
    int timeout = 0;
    access::HistoryOptions history;
    // --diff without OLD.csv: between two moments of the history (--since).
    bool diffMoments = false;
};

// Which options of the history go with which question.
void checkHistoryOptions(const Options& o, const access::Question* asked, bool expand) {
    // Runs after parse() has made sure of a single question, so asked is either null, a lone
    // question or the first of the --user and --group pair. Looking at that one entry is therefore
    // enough to find --all.
    const auto& h = o.history;
    const bool readsHistory = h.at || h.timeline || o.diffMoments;
    // The three flags are tested together with --since and --until, so that --record with a stray
    // --since gets this message and not the later one about --diff.
    if (h.record && (readsHistory || h.since || h.until))
        throw UsageError{"--record goes with none of --at, --timeline, --since and --until."};
    if (h.file && !h.record && !readsHistory)
        throw UsageError{"--history goes with --record, --at, --timeline and --diff --since."};
    if (h.timeline) {
        // asked is null when --timeline was typed beside --review or --diff, so this test refuses
        // those pairs as well as --all and --expand.
        if (!asked || asked->kind == access::Question::All || expand)
            throw UsageError{"--timeline goes with --user, --group or both."};
        if (h.at) throw UsageError{"--timeline covers every recording: it takes no --at."};
    }
    // A bare --diff sets diffMoments in parse(), before it is known whether --since follows. This
    // is where a forgotten file name and a forgotten --since are both caught.
    if (o.diffMoments && !h.since)
        throw UsageError{"--diff needs OLD.csv, or --since WHEN to compare two moments."};
    if (h.since && !o.diffMoments) throw UsageError{"--since goes with --diff (without OLD.csv)."};
    if (h.until && !h.since) throw UsageError{"--until goes with --diff --since."};
    // Equal moments pass, as the comparison is strict: the same WHEN given twice is a valid
    // question.
    if (h.since && h.until && *h.until < *h.since) throw UsageError{"--until is before --since."};
    if (h.at && o.diffMoments) throw UsageError{"--diff --since takes --until, not --at."};
    // --at with OLD.csv alone is allowed and compares the snapshot with the recording standing at
    // that moment. With NEW.csv both sides are already fixed, and no moment has a place.
    if (h.at && o.diffNew) throw UsageError{"--diff of two files takes no --at."};
    // A question of the past never calls connect(), so a --server given with it would be left
    // unused. It is refused to keep the user from thinking that server was asked.
    if (readsHistory && o.server)
        throw UsageError{
            "--at, --timeline and --diff --since read the history alone: they take no "
            "--server."};
}

// Works in two passes: the loop collects the options in whatever order they were typed, then the
// checks below look at how they combine. Rules about combinations belong after the loop, since an
// option that makes another one valid may come later. Throws UsageError.
Options parse(int argc, char** argv) {
    Options o;
    // Each --user, --group and --all adds an entry, repeats included, so that giving --user twice
    // is counted as two questions and refused rather than the last one winning.
    std::vector<access::Question> asked;
    auto setQuestion = [&](access::Question q) { asked.push_back(std::move(q)); };
    bool expand = false, topGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next argument and moves i past it, so the loop doesn't read it as an option.
        // The value is not looked at: "--user --all" asks for a user called "--all".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw UsageError{std::string(arg) + " needs a value."};
            return argv[++i];
        };
        // Returns at once, so later arguments are not read and the combination checks are skipped.
        // An error in an argument before --help is still raised.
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
            // Either field shows an earlier --diff: the first when it had a file, the second when
            // it had none.
            if (o.diffOld || o.diffMoments) throw UsageError{"--diff is given once."};
            // A following argument counts as a file name unless it begins with "--". In "--diff
            // old.csv --format json" the second test therefore fails and diffNew stays empty. A
            // file whose name begins with "--" can be given as "./--name".
            const auto isFile = [&](int at) {
                return at < argc && std::string_view(argv[at]).substr(0, 2) != "--";
            };
            // Without a file it compares two moments of the history (--since).
            if (!isFile(i + 1)) {
                o.diffMoments = true;
                continue;
            }
            o.diffOld = argv[++i];
            if (isFile(i + 1)) o.diffNew = argv[++i];
        } else if (arg == "--history") {
            o.history.file = value();
        } else if (arg == "--record") {
            o.history.record = true;
        } else if (arg == "--timeline") {
            o.history.timeline = true;
        } else if (arg == "--at") {
            o.history.at = access::momentArgument("--at", value());
        } else if (arg == "--since") {
            o.history.since = access::momentArgument("--since", value());
        } else if (arg == "--until") {
            o.history.until = access::momentArgument("--until", value());
        } else if (arg == "--review") {
            o.review = true;
        } else if (arg == "--top") {
            const std::string text = value();
            char* end = nullptr;
            const long n = std::strtol(text.c_str(), &end, 10);
            // The text must be used up to its end, so "20x" fails with end at the "x". An empty
            // text needs its own test, because end then already stands at the terminator. A number
            // too large for long comes back as the largest long, which is above kMaxTop.
            if (text.empty() || *end != '\0' || n < 1 || n > kMaxTop)
                throw UsageError{"--top takes a whole number from 1 to " + std::to_string(kMaxTop) +
                                 "."};
            o.top = static_cast<int>(n);
            topGiven = true;
        } else if (arg == "--format") {
            o.formatName = value();
            // Html is accepted here for any question and checked against --review after the loop,
            // because --review may be typed after --format.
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
            // The upper bound is the largest value of a 32-bit int, so the cast below keeps the
            // number. Zero is allowed and stands for no limit.
            if (text.empty() || *end != '\0' || seconds < 0 || seconds > 0x7fffffffL)
                throw UsageError{"--timeout takes a whole number of seconds."};
            o.timeout = static_cast<int>(seconds);
        } else if (arg == "--password" || arg.substr(0, 11) == "--password=") {
            // This branch comes before the unknown argument one, whose message repeats the
            // argument: a password typed as "--password=..." would otherwise be printed on
            // standard error.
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
        "Give one of --user, --group, --all, --user with --group, --diff, --review, --record "
        "and --timeline.";
    // The size test matters as much as the kinds: "--user A --group B --all" has both kinds but
    // three entries, so it is no pair and is refused as three questions.
    const bool pair = asked.size() == 2 && kindAsked(access::Question::User) &&
                      kindAsked(access::Question::Group);
    const auto& h = o.history;
    // The pair counts as one question. "--user A --group B" gives 1, "--user A --review" gives 2,
    // and no question at all gives 0; the last two are refused. --timeline is not counted, being a
    // way to ask --user and --group, so "--timeline" alone gives 0.
    const std::size_t questions = (pair ? 1 : asked.size()) + (o.diffOld || o.diffMoments ? 1 : 0) +
                                  (o.review ? 1 : 0) + (h.record ? 1 : 0);
    if (questions != 1) throw UsageError{kOneQuestion};
    checkHistoryOptions(o, asked.empty() ? nullptr : &asked.front(), expand);
    if (pair) {
        o.whyNot = true;
        // The order in which the two were typed doesn't matter, since each entry is told by its
        // kind.
        for (const auto& q : asked) {
            if (q.kind == access::Question::User) o.typedUser = q.user;
            if (q.kind == access::Question::Group) o.group = q.group;
        }
    } else if (!asked.empty()) {
        o.question = asked.front();
        // Copied after the loop, so --expand works before or after the option it belongs to.
        o.question->expand = expand;
    }
    // question is empty for the pair too, so --user with --group refuses --expand just as --review
    // and --diff do.
    if (expand && !o.question) throw UsageError{"--expand goes with --group and --all."};
    if (topGiven && !o.review) throw UsageError{"--top goes with --review."};
    if (o.formatName == "html" && !o.review) throw UsageError{"--format html goes with --review."};
    if (!o.server && (!o.database.empty() || !o.login.empty()))
        throw UsageError{"--database and --login go with --server."};
    return o;
}

std::string askPassword(const std::string& login, const std::string& server) {
    // The prompt goes to standard error so that standard output holds nothing but the answer, even
    // when it is sent to a file. It ends without a newline, hence the flush before waiting for the
    // typed line.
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

// Fills cfg from the stored settings or from --server, then opens the connection. Throws Failure
// when neither names a server. cfg's server, alias and user name are overwritten by --server, so
// whatever needs the stored ones must be read before this call.
void connect(config& cfg, const Options& o) {
    std::optional<RaisedError> unreadable;
    try {
        cfg.readStored();
    } catch (const RaisedError& e) {
        // The error is held back because stored settings that cannot be read don't matter when
        // --server names the database. It is thrown below when they are all there is.
        unreadable = e;
    }
    if (!o.server) {
        if (unreadable) throw *unreadable;
        if (cfg.server().empty())
            throw Failure{
                "No connection settings are stored: give --server, or store them "
                "with Tools, Configuration in Torvane."};
    } else {
        // Must be worked out before the three setters, which overwrite the values compared. All
        // three have to match; with --database left out, the stored alias must be empty too.
        // Otherwise the password is replaced, so that the stored one is not used for another
        // server or login.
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
    // The limit is set on the connection, so it comes after connect() and doesn't cover the
    // connecting itself.
    cfg.conn().setCommandTimeout(o.timeout);
}

// Users done on standard error when it is a terminal.
void showProgress(long done, long all) {
    // The carriage return writes each count over the last one on the same line. The newline comes
    // once done reaches all, so later messages start on a line of their own; with all at 0 that is
    // at the first call.
    std::fprintf(stderr, "\rtorvane-access: %ld of %ld users", done, all);
    if (done >= all) std::fputs("\n", stderr);
    std::fflush(stderr);
}

// The first line of a text answer about the past; csv, json and html say it
// on standard error, so that their output stays what the live question writes.
std::string textBanner;

// Called just before an answer is written and after the work that may fail, so a failed question
// leaves no banner on standard output. Does nothing when main() has left the text empty.
void writeTextBanner() {
    if (!textBanner.empty()) std::cout << textBanner << "\n";
}

// The banner, then the rows: a question that finds nothing writes neither.
class BannerFirst : public access::ReportWriter {
  public:
    // Holds a reference and owns nothing: the wrapped writer must outlive this object.
    explicit BannerFirst(access::ReportWriter& inner) : inner_(inner) {}
    void begin() override {
        // The banner goes through std::cout while the wrapped writer is given stdout. The banner
        // stays ahead of the rows because the two streams are synchronised, as they are by
        // default.
        writeTextBanner();
        inner_.begin();
    }
    void route(const RouteRow& row) override { inner_.route(row); }
    void everyUser(const GroupKey& group) override { inner_.everyUser(group); }
    void end() override { inner_.end(); }

  private:
    access::ReportWriter& inner_;
};

// conn may be null when diffNew is set, as main() passes it for two files; on the other path it is
// dereferenced. newName is the label of the newer side when that is not a file.
int diff(const Options& o, Connection* conn, const std::string& newName) {
    review::DiffReport report(access::answerFormat(o.format), *o.diffOld,
                              o.diffNew ? *o.diffNew : newName);
    if (o.diffNew) {
        review::diffSnapshots(*o.diffOld, *o.diffNew, report);
    } else {
        // The number of users serves the progress line alone, so the counting query is skipped
        // when standard error is no terminal.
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
    writeTextBanner();
    // The report gathers the differences first and is written here, so a snapshot found to be cut
    // short halfway through raises its error before anything reaches standard output.
    report.writeTo(std::cout);
    // written() turns either status into kFailed when standard output did not take everything, so
    // a script never reads 0 or 5 for a truncated report.
    return written(report.counts().total() == 0 ? kOk : kChanges);
}

int reviewAll(const Options& o, Connection& conn, const std::string& server,
              const std::string& database, int argc, char** argv) {
    struct TerminalProgress : review::ReviewProgress {
        bool step(long done, long total) override {
            showProgress(done, total);
            return true;
        }
    } terminal;
    review::ReviewOptions options;
    options.top = o.top;
    const review::Review found =
        review::runReview(conn, options, access::errorIsTerminal() ? &terminal : nullptr);
    // The options as typed: a password is never among them.
    std::string typed;
    // Starts at 1 to leave out the program's name and joins the rest with single spaces, as
    // "--review --top 5". Quotes are gone by now, so an argument with a space in it cannot be told
    // from two.
    for (int i = 1; i < argc; ++i) typed += (i > 1 ? " " : "") + std::string(argv[i]);
    const review::RunDetails run = review::runDetailsNow(server, database, typed);
    // Chosen from the typed name rather than o.format, which has no value for html. Names other
    // than these three can only be "text", as parse() refused the rest.
    const review::ReviewFormat format = o.formatName == "html"   ? review::ReviewFormat::Html
                                        : o.formatName == "csv"  ? review::ReviewFormat::Csv
                                        : o.formatName == "json" ? review::ReviewFormat::Json
                                                                 : review::ReviewFormat::Text;
    writeTextBanner();
    review::writeReview(std::cout, found, run, format);
    return written(kOk);
}

int whyNot(const Options& o, Connection& conn) {
    review::WhyNotAnswer answer;
    // The user or group not being found comes back as a value, not an exception. It is reported
    // before the banner, so standard output stays empty with status 1.
    if (const auto notFound = review::whyNot(conn, o.typedUser, o.group, answer)) {
        std::fprintf(stderr, "torvane-access: %s\n", notFound->what.c_str());
        return kNotFound;
    }
    writeTextBanner();
    review::writeWhyNot(std::cout, answer, access::answerFormat(o.format));
    // A typed name may fit several users. One of them not seeing the group is enough for status 6.
    return written(answer.allSee() ? kOk : kDoesNotSee);
}

// How much of the tables a question reads as of a recording: --all (and
// --expand) and --diff of a snapshot are the walk over every user's routes
// and the groups everyone sees; the review reads more besides.
access::AsOfReads asOfReads(const Options& o) {
    // The review is tested first as it needs the most. For example, "--diff OLD.csv --at WHEN" and
    // "--all --at WHEN" get EveryUsersRoutes, while --user, --group and the pair get SomeRows. A
    // new question that reads more than some rows needs a case here.
    if (o.review) return access::AsOfReads::EveryRow;
    if (o.diffOld || (!o.whyNot && o.question && o.question->kind == access::Question::All))
        return access::AsOfReads::EveryUsersRoutes;
    return access::AsOfReads::SomeRows;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before parse(): it takes argc and argv by reference, and on Windows replaces them
    // with UTF-8 copies that it owns. It also has to live until main() ends, since those pointers
    // are used again by the review.
    const access::ProgramSetup setup(argc, argv);
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const UsageError& e) {
        // Only the parsing is inside this first try, so the usage text is printed for errors in
        // the arguments and not for failures of the work below.
        std::fprintf(stderr, "torvane-access: %s\n%s", e.what.c_str(), kUsageText);
        return kUsage;
    }
    if (options.help || options.version) {
        std::fputs(options.help ? kUsageText : "torvane-access " TORVANE_VERSION "\n", stdout);
        // This text goes out through stdio rather than std::cout, so its success is checked here
        // instead of through written().
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kOk : kFailed;
    }
    try {
        // Two files need no connection.
        if (options.diffOld && options.diffNew) return diff(options, nullptr, "");
        NoPrompts prompts;
        config cfg(prompts);
        const auto& h = options.history;
        if (h.record) {
            // The history named by the stored settings, not by a --server's.
            const std::string path = access::historyPath(h, cfg);
            connect(cfg, options);
            return access::record(path, cfg);
        }
        if (h.timeline) {
            std::optional<std::string> user;
            std::optional<GroupKey> group;
            // parse() lets --timeline through with --user, --group or both. When it isn't the
            // pair, question is therefore set, and its kind is User or Group.
            if (options.whyNot) {
                user = options.typedUser;
                group = options.group;
            } else if (options.question->kind == access::Question::User) {
                user = options.question->user;
            } else {
                group = options.question->group;
            }
            return access::timeline(h, cfg, user, group, options.format);
        }
        // Handled before a connection is chosen, as both sides come from the history.
        // checkHistoryOptions() has made sure that --since stands with a --diff that has no file.
        if (h.since) return access::diffSince(h, cfg, options.format);

        // The past is asked of the history alone; now, of the database.
        std::unique_ptr<history::HistoryFile> history;
        // Declared after history so that it is destroyed first: the recorded tables' connection
        // goes before the history it was opened from.
        std::optional<access::AsOf> asOf;
        // Owns nothing. It points into asOf or into cfg, both of which live until the answer is
        // written.
        Connection* conn = nullptr;
        std::string server, database, newName = "the database";
        if (h.at) {
            history = access::openHistory(h, cfg);
            // Throws NotRecorded when the moment is before the first recording, which ends in
            // status 8 below.
            asOf.emplace(access::openAsOf(*history, *h.at, asOfReads(options)));
            conn = asOf->conn.get();
            conn->setCommandTimeout(options.timeout);
            // A history may have no origin to tell; the review is then given an empty server and
            // database.
            if (const auto origin = history->origin()) {
                server = origin->server;
                database = origin->database;
            }
            newName = "the recording of " + history::formatMoment(asOf->standing.recording.takenAt);
            const std::string banner = access::recordingBanner(asOf->standing);
            // Both tests are needed: with --format html the format normally still reads Text, and
            // the banner would land in front of the page.
            if (options.format == access::Format::Text && options.formatName != "html")
                textBanner = banner;
            else
                std::fprintf(stderr, "torvane-access: %s\n", banner.c_str());
        } else {
            connect(cfg, options);
            conn = &cfg.conn();
            server = cfg.server();
            database = cfg.alias();
        }
        // The order of these tests is free, as parse() allows one question. When none of the three
        // holds, question is set and can be read below.
        if (options.diffOld) return diff(options, conn, newName);
        if (options.review) return reviewAll(options, *conn, server, database, argc, argv);
        if (options.whyNot) return whyNot(options, *conn);
        // Made before the question is asked, yet nothing is written until begin() is called on it.
        auto writer = access::makeWriter(
            options.format, stdout,
            options.question->expand && options.question->kind != access::Question::User);
        BannerFirst answerWriter(*writer);
        // This local name hides the function showProgress for the rest of the block, which is why
        // the lambda below writes the progress line itself.
        const bool showProgress = access::errorIsTerminal();
        const auto notFound = access::answer(
            *conn, *options.question, answerWriter,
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
        return written(kOk);
    } catch (const access::NotRecorded& e) {
        // NotRecorded and Failure are plain structs without a base class, so the std::exception
        // handler at the end would not catch them. Each needs its own handler, or it would end the
        // program without a message or status.
        std::fprintf(stderr, "torvane-access: %s\n", e.what.c_str());
        return kNotRecorded;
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
        // The last resort for failures of the standard library, such as memory running out, so
        // that they too end in status 3.
        std::fprintf(stderr, "torvane-access: %s\n", e.what());
        return kFailed;
    }
}
