// String table parsing and lookup.
#include "ui/StringTable.h"

namespace {
const std::string kMissing = "[translation missing]";
const std::string kKeyMarker = "|key|";
const std::string kStrMarker = "|str|";
}  // namespace

StringTable::~StringTable() = default;

void StringTable::setLanguage(const std::string& table)
{
    keys_.clear();
    texts_.clear();
    size_t p = 0;
    while (p < table.size()) {
        const size_t keyStart = p + kKeyMarker.size();
        const size_t str = table.find(kStrMarker, keyStart);
        if (str == std::string::npos) break;
        const size_t textStart = str + kStrMarker.size();
        const size_t next = table.find(kKeyMarker, textStart);
        keys_.push_back(table.substr(keyStart, str - keyStart));
        texts_.push_back(table.substr(textStart, next == std::string::npos ? std::string::npos : next - textStart));
        if (next == std::string::npos) break;
        p = next;
    }
}

const std::string& StringTable::lookup(const std::string& key) const
{
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) return texts_[i];
    return kMissing;
}
