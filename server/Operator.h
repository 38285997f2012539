// The operator's commands on a stored competition: the winners, disqualifying and reinstating a
// member, removing a score, renaming, deleting and exporting a member, the prize draw, and the
// audit that records each of them.
#pragma once
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

bool isOperatorCommand(const std::string& name);
// `args` begins with the command's name. Exit status 0, 1 (it failed) or 2 (bad command line).
int runOperatorCommand(const std::vector<std::string>& args, const std::function<const char*(const char*)>& env,
                       std::ostream& out, std::ostream& err, std::function<int64_t()> now = nullptr);
// The operator commands' part of --help.
std::string operatorUsage();

// The draw's order: the SHA-256 of "<seed>:<member number>" in hexadecimal, lowest first.
std::vector<int64_t> drawOrder(const std::string& seed, std::vector<int64_t> members);
// A CSV cell: quoted when it must be, and never read as a formula by a spreadsheet.
std::string csvCell(const std::string& text);
