/*
 * Runs one operator command against the competition's database and turns its result into an exit
 * status. runOperatorCommand looks the name up in a table, sorts the other arguments into words,
 * option values and flags as that row allows, and opens the store only once the command line has
 * passed. It then hands a Run, which carries the parsed arguments, the store and the two output
 * streams, to the function for that command. Results go to `out` and complaints to `err`; a
 * command that succeeds also records itself in the audit, except for the audit listing itself.
 */
#include "server/Operator.h"

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <set>

#include "server/Boards.h"
#include "server/Nickname.h"
#include "server/Passwords.h"
#include "server/ServerMain.h"
#include "server/Store.h"
#include "server/Text.h"

namespace {
// One row of the command table. The parser works from these fields alone, so an option missing
// here is refused as unknown before the command runs; --db, --help and -h are handled apart for
// every command.
struct Command {
    const char* name;
    std::vector<std::string> positional;  // names of the words it wants, in order
    std::set<std::string> options;        // options with a value
    std::set<std::string> flags;          // options without one
    bool needsReason = false;
};

// Built on first use and never changed afterwards, so the pointers findCommand returns into it
// stay good, as does the reference a Run keeps.
const std::vector<Command>& commands()
{
    // A new row also needs its own branch at the end of runOperatorCommand, where a name that
    // matches no branch is run as `audit`. The help in operatorUsage is written by hand and must
    // be changed along with it.
    static const std::vector<Command> table = {
        {"winners", {}, {"--top", "--month", "--week"}, {"--accept-unverified"}},
        {"disqualify", {"EMAIL"}, {"--reason"}, {}, true},
        {"reinstate", {"EMAIL"}, {"--reason"}, {}},
        {"remove-score", {"ID"}, {"--reason"}, {}, true},
        {"rename", {"EMAIL", "NICKNAME"}, {"--reason"}, {}},
        {"delete-member", {"EMAIL"}, {"--reason"}, {}},
        {"export-member", {"EMAIL"}, {}, {}},
        {"draw", {}, {"--winners", "--seed", "--min-score", "--month", "--week"}, {"--accept-unverified"}},
        {"audit", {}, {}, {}},
    };
    return table;
}

const Command* findCommand(const std::string& name)
{
    for (const auto& c : commands())
        if (name == c.name) return &c;
    return nullptr;
}

// Takes plain digits only: no sign, no spaces, not empty. On false, `value` may already have been
// overwritten ("12x" leaves 12), so callers must not use it then.
bool parseCount(const std::string& text, int64_t lo, int64_t hi, int64_t& value)
{
    // Twelve digits keep the value below 10^12, so the multiplication below cannot overflow.
    if (text.empty() || text.size() > 12) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= lo && value <= hi;
}

// What a command function works with for one run. The command, the store and the streams are
// references and must outlive it; the parsed arguments are copies.
struct Run {
    const Command& command;
    std::vector<std::string> words;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    Store& store;
    std::ostream& out;
    std::ostream& err;
    int64_t now;
    std::string addressKey;  // KRUGLAUF_ADDRESS_KEY, or "" for the database's own

    // An absent option and one given as "" look the same to the commands: both read as empty.
    std::string value(const std::string& name) const
    {
        const auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    }
    // Returns 1, for a command that failed. Where the command line is at fault, callers write
    // `return r.fail(...), 2`, which prints the message and then returns 2 instead.
    int fail(const std::string& message) const
    {
        err << "kruglauf-server " << command.name << ": " << message << "\n";
        return 1;
    }
    // The reason is taken from --reason here, so callers don't pass it; it is empty for commands
    // without that option.
    void audit(const std::string& action, std::optional<int64_t> member, const std::string& subject,
               const std::string& detail)
    {
        store.addAudit(Store::AuditEntry{0, now, action, member, subject, detail, value("--reason")});
    }
    // The board of --month or --week, all time without either.
    std::optional<Board> board() const
    {
        const std::string month = value("--month"), week = value("--week");
        // Both options together are refused; callers report an empty result as a bad command line.
        if (!month.empty() && !week.empty()) return std::nullopt;
        const auto b = parseBoard(!month.empty() ? month : week);
        if (!b) return std::nullopt;
        // The parsed kind must match the option used, so a week given to --month is refused and
        // not quietly taken as a week.
        if (!month.empty() && b->kind != BoardKind::Month) return std::nullopt;
        if (!week.empty() && b->kind != BoardKind::Week) return std::nullopt;
        return b;
    }
    bool provenOnly() const { return !flags.count("--accept-unverified"); }
    // Prints the message itself when nobody has the address, so callers just return 1.
    std::optional<Member> member(const std::string& email)
    {
        auto m = store.memberByEmail(normalizeEmail(email));
        if (!m) fail("no member has the address " + email);
        return m;
    }
};

// There is no default case, so a compiler can warn when a new Proof value is left out; Waiting
// falls through to the last line.
std::string proofName(Proof p)
{
    switch (p) {
    case Proof::Proven: return "proven";
    case Proof::Refused: return "refused";
    case Proof::Waiting: break;
    }
    return "unproven";
}

std::string boardLabel(const Board& b) { return b.kind == BoardKind::AllTime ? "all time" : boardName(b); }

int winners(Run& r)
{
    int64_t top = 10;
    // The option is tested for being empty first because parseCount refuses empty text; without
    // --top the 10 stands.
    if (!r.value("--top").empty() && !parseCount(r.value("--top"), 1, 100000, top))
        return r.fail("--top wants a number from 1 to 100000"), 2;
    const auto board = r.board();
    if (!board) return r.fail("--month wants YYYY-MM, --week YYYY-Www (one of them)"), 2;
    r.out << "place,nickname,email,best,reached_utc,proof,computer_id,play_ms,total_play_ms\n";
    const auto rows = r.store.winners(*board, r.provenOnly(), static_cast<size_t>(top));
    for (const auto& w : rows)
        r.out << w.standing.place << ',' << csvCell(w.standing.nickname) << ',' << csvCell(w.email) << ','
              << w.standing.best << ',' << formatDateTime(w.standing.reachedAt) << ',' << proofName(w.proof) << ','
              << csvCell(w.computerId) << ',' << w.playTimeMs << ',' << w.totalPlayTimeMs << "\n";
    // The audit keeps the period, the number of rows and whether unproven scores counted, not the
    // names listed.
    r.audit("winners", std::nullopt, boardLabel(*board),
            std::to_string(rows.size()) + " listed" + (r.provenOnly() ? ", proven only" : ", unproven counted"));
    return 0;
}

// Serves both directions: `disqualify` is the state wanted, true to disqualify and false to
// reinstate.
int disqualify(Run& r, bool disqualify)
{
    const auto m = r.member(r.words[0]);
    if (!m) return 1;
    // A member already in the wanted state is an error, so repeating a disqualification neither
    // moves its stored time nor adds an audit entry. Reinstating someone with no such time
    // compares false with false and fails too.
    if (r.store.disqualifiedSince(m->id).has_value() == disqualify)
        return r.fail(disqualify ? "the member is disqualified already" : "the member is not disqualified");
    r.store.setDisqualified(m->id, disqualify ? std::optional<int64_t>(r.now) : std::nullopt);
    r.audit(disqualify ? "disqualify" : "reinstate", m->id, m->email, "");
    r.out << (disqualify ? "disqualified" : "reinstated") << " member " << m->id << "\n";
    return 0;
}

int removeScore(Run& r)
{
    int64_t id = 0;
    // The upper bound never decides here, since parseCount stops at twelve digits.
    if (!parseCount(r.words[0], 1, INT64_MAX / 10, id)) return r.fail("the score ID is a number"), 2;
    const auto member = r.store.removeScore(id);
    if (!member) return r.fail("there is no score " + r.words[0]);
    // The score is already gone at this point, so a member who can't be found only leaves the
    // audit's subject empty.
    const auto m = r.store.memberById(*member);
    r.audit("remove-score", member, m ? m->email : "", "score " + r.words[0]);
    r.out << "removed score " << id << " of member " << *member << "\n";
    return 0;
}

int rename(Run& r)
{
    const auto m = r.member(r.words[0]);
    if (!m) return 1;
    const std::string nickname = trim(r.words[1]);
    if (!isAcceptableNickname(nickname))
        return r.fail("a nickname has 2 to 24 visible characters, without @, <, > or &"), 2;
    // Each refusal returns before the audit line, so only a rename that happened is recorded.
    switch (r.store.renameMember(m->id, nickname)) {
    case Store::RenameResult::Renamed: break;
    case Store::RenameResult::NoSuchMember: return r.fail("the member is gone");
    case Store::RenameResult::NicknameTaken: return r.fail("that nickname is taken or too like a taken one");
    case Store::RenameResult::TooSoon: return r.fail("renamed too recently");  // only members' own renames wait
    }
    // `m` was read before the rename, so its nickname is still the old one.
    r.audit("rename", m->id, m->email, "from \"" + m->nickname + "\" to \"" + nickname + "\"");
    r.out << "member " << m->id << " is now " << nickname << "\n";
    return 0;
}

int deleteMember(Run& r)
{
    const auto m = r.member(r.words[0]);
    if (!m) return 1;
    // The hash goes both to the store and into the audit as the subject, in place of the address
    // itself. Other commands record the address.
    const std::string hash = r.store.addressHash(m->email, r.addressKey);
    if (!r.store.deleteMember(m->id, hash)) return r.fail("the member is gone");
    r.audit("delete-member", m->id, hash, "");
    r.out << "deleted member " << m->id << "\n";
    return 0;
}

int exportMember(Run& r)
{
    const auto m = r.member(r.words[0]);
    if (!m) return 1;
    const auto json = r.store.exportMember(m->id);
    // Can happen although the member was found above, if he is deleted between the two calls.
    if (!json) return r.fail("the member is gone");
    r.out << *json << "\n";
    r.audit("export-member", m->id, m->email, "");
    return 0;
}

// Checks every option first, then orders the eligible members by seed and takes the first ones.
// The audit gets the seed, the conditions and a hash of the eligible list, so that a repeated draw
// can be compared with this one.
int draw(Run& r)
{
    int64_t count = 0, minScore = 0;
    if (!parseCount(r.value("--winners"), 1, 100000, count)) return r.fail("--winners wants a number from 1"), 2;
    const std::string seed = r.value("--seed");
    if (seed.empty()) return r.fail("--seed wants a text chosen before the draw, e.g. a published number"), 2;
    if (!r.value("--min-score").empty() && !parseCount(r.value("--min-score"), 0, INT32_MAX, minScore))
        return r.fail("--min-score wants a number"), 2;
    const auto board = r.board();
    if (!board) return r.fail("--month wants YYYY-MM, --week YYYY-Www (one of them)"), 2;
    const std::vector<int64_t> eligible = r.store.boardMembers(*board, r.provenOnly(), minScore);
    std::string list;
    // One number per line, each with a newline: members 3 and 12 give "3\n12\n". The hash in the
    // audit depends on this form and on the order the store returns, though the draw's result does
    // not.
    for (int64_t id : eligible) list += std::to_string(id) + "\n";
    const std::vector<int64_t> order = drawOrder(seed, eligible);
    // Asking for 5 winners among 3 eligible members draws 3; the note on `err` tells of it and the
    // exit status stays 0.
    const size_t n = std::min(order.size(), static_cast<size_t>(count));
    r.out << "draw,member,nickname,email\n";
    std::string won;
    for (size_t i = 0; i < n; ++i) {
        // A member who can't be found any more keeps his place, with the nickname and address left
        // blank.
        const auto m = r.store.memberById(order[i]);
        r.out << i + 1 << ',' << order[i] << ',' << csvCell(m ? m->nickname : "") << ',' << csvCell(m ? m->email : "")
              << "\n";
        won += (won.empty() ? "" : " ") + std::to_string(order[i]);
    }
    r.audit("draw", std::nullopt, boardLabel(*board),
            "seed \"" + seed + "\", " + std::to_string(eligible.size()) + " eligible (min score " +
                std::to_string(minScore) + (r.provenOnly() ? ", proven only" : ", unproven counted") +
                "), list sha256 " + sha256Hex(list) + ", winners " + (won.empty() ? "none" : won));
    if (n < static_cast<size_t>(count)) r.err << "kruglauf-server draw: only " << n << " eligible members\n";
    return 0;
}

int listAudit(Run& r)
{
    r.out << "id,when_utc,action,member,subject,detail,reason\n";
    for (const auto& e : r.store.audit())
        r.out << e.id << ',' << formatDateTime(e.at) << ',' << e.action << ','
              << (e.memberId ? std::to_string(*e.memberId) : "") << ',' << csvCell(e.subject) << ','
              << csvCell(e.detail) << ',' << csvCell(e.reason) << "\n";
    return 0;
}
}  // namespace

bool isOperatorCommand(const std::string& name) { return findCommand(name) != nullptr; }

// With the seed "abc", member 12 is sorted by the hash of "abc:12". Pairs compare by hash and then
// by number, so the result is the same whatever order the members come in. Changing the hashed
// text would make earlier draws impossible to repeat.
std::vector<int64_t> drawOrder(const std::string& seed, std::vector<int64_t> members)
{
    std::vector<std::pair<std::string, int64_t>> keyed;
    keyed.reserve(members.size());
    for (int64_t id : members) keyed.emplace_back(sha256Hex(seed + ":" + std::to_string(id)), id);
    std::sort(keyed.begin(), keyed.end());
    std::vector<int64_t> out;
    out.reserve(keyed.size());
    for (const auto& k : keyed) out.push_back(k.second);
    return out;
}

std::string csvCell(const std::string& text)
{
    std::string cell = text;
    // A leading apostrophe makes spreadsheets take the cell as text: =1+1 becomes '=1+1. It is
    // added before quoting so that it ends up inside the quotes, as in "'=A,B".
    if (!cell.empty() && (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@' || cell[0] == '\t' ||
                          cell[0] == '\r'))
        cell.insert(0, "'");
    if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
    std::string quoted = "\"";
    for (char c : cell) {
        // A quote inside a quoted cell is doubled: a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string operatorUsage()
{
    return "Operator commands (each is written to the audit, which `audit` lists):\n"
           "  kruglauf-server winners [--top N] [--month YYYY-MM|--week YYYY-Www] [--accept-unverified]\n"
           "        CSV of the best members: place, nickname, e-mail, best score, when, proof, computer,\n"
           "        play time of the best game and in total (milliseconds)\n"
           "  kruglauf-server disqualify EMAIL --reason TEXT   /   reinstate EMAIL [--reason TEXT]\n"
           "  kruglauf-server remove-score ID --reason TEXT\n"
           "  kruglauf-server rename EMAIL NICKNAME [--reason TEXT]\n"
           "  kruglauf-server delete-member EMAIL [--reason TEXT]   (the audit keeps a keyed hash, not the address)\n"
           "  kruglauf-server export-member EMAIL                   (JSON of everything stored about him)\n"
           "  kruglauf-server draw --winners N --seed TEXT [--min-score S] [--month YYYY-MM|--week YYYY-Www]\n"
           "        [--accept-unverified]: among confirmed, not disqualified members with a counted score\n"
           "        of at least S in the period, ordered by SHA-256 of \"SEED:MEMBER\", the first N win\n"
           "  kruglauf-server audit\n"
           "Each takes --db PATH|URL; winners and draw count proven scores only unless --accept-unverified.\n";
}

// Parses, checks, then opens the database, so a bad command line returns 2 without touching it.
// Failures after that return 1, unless a command finds fault with an option's value itself.
int runOperatorCommand(const std::vector<std::string>& args, const std::function<const char*(const char*)>& env,
                       std::ostream& out, std::ostream& err, std::function<int64_t()> now)
{
    const Command* command = args.empty() ? nullptr : findCommand(args[0]);
    if (!command) return err << "kruglauf-server: no such command\n", 2;
    std::string db;
    std::vector<std::string> words;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    auto usage = [&](const std::string& message) {
        err << "kruglauf-server " << command->name << ": " << message << " (see --help)\n";
        return 2;
    };
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Answers as soon as it is reached, before missing words or a missing reason are noticed.
        // Right after an option that takes a value it is that value instead.
        if (a == "--help" || a == "-h") return out << operatorUsage(), 0;
        if (a == "--db" || command->options.count(a)) {
            // The next argument is taken as it stands, even if it begins with a dash; a repeated
            // option keeps its last value.
            if (i + 1 >= args.size()) return usage(a + " needs a value");
            (a == "--db" ? db : values[a]) = args[++i];
        } else if (command->flags.count(a)) {
            flags.insert(a);
        } else if (!a.empty() && a[0] == '-') {
            return usage("unknown option " + a);
        } else {
            words.push_back(a);
        }
    }
    if (words.size() != command->positional.size()) {
        std::string wanted;
        for (const auto& p : command->positional) wanted += " " + p;
        return usage(wanted.empty() ? "takes no words, only options" : "wants" + wanted);
    }
    // A reason of blanks only counts as none.
    if (command->needsReason && trim(values["--reason"]).empty()) return usage("wants --reason TEXT");
    if (db.empty()) db = defaultDatabasePath(env);
    if (!initCrypto()) return err << "kruglauf-server: libsodium cannot start\n", 1;
    const char* addressKey = env("KRUGLAUF_ADDRESS_KEY");
    // An empty variable counts as unset; a malformed key stops the run before the database is
    // opened.
    if (addressKey && *addressKey && !Store::isAddressKey(addressKey))
        return err << "kruglauf-server: KRUGLAUF_ADDRESS_KEY must be 64 hexadecimal digits\n", 2;
    try {
        Store store(std::shared_ptr<Database>(openDatabase(db)), 2);
        store.migrate();
        // The time is read once, so everything a command records carries the same moment. A
        // missing key becomes "" because a std::string can't be made from a null pointer.
        Run r{*command, words, values, flags, store, out, err, now ? now() : unixNow(), addressKey ? addressKey : ""};
        const std::string name = command->name;
        if (name == "winners") return winners(r);
        if (name == "disqualify") return disqualify(r, true);
        if (name == "reinstate") return disqualify(r, false);
        if (name == "remove-score") return removeScore(r);
        if (name == "rename") return rename(r);
        if (name == "delete-member") return deleteMember(r);
        if (name == "export-member") return exportMember(r);
        if (name == "draw") return draw(r);
        return listAudit(r);
    } catch (const std::exception& e) {
        // Errors thrown while opening, migrating or running the command end here as status 1; rows
        // already written to `out` stay there.
        err << "kruglauf-server " << command->name << ": " << e.what() << "\n";
        return 1;
    }
}
