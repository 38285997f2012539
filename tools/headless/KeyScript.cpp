// Parsing the headless runner's key script.
#include "headless/KeyScript.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/KeySource.h"

int KeyFromName(const std::string& name)
{
    if (name == "space") return Key::Space;
    if (name == "return") return Key::Return;
    if (name == "up") return Key::Up;
    if (name == "down") return Key::Down;
    if (name == "left") return Key::Left;
    if (name == "right") return Key::Right;
    if (name == "f1") return Key::F1;
    return 0;
}

namespace {
bool ParseFrame(const std::string& token, uint32_t& frame)
{
    if (token.empty() || token.size() > 10) return false;
    uint64_t value = 0;
    for (char c : token) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value > 0xFFFFFFFFull) return false;
    frame = static_cast<uint32_t>(value);
    return true;
}
}  // namespace

bool ParseKeyScript(const std::string& text, const std::string& sourceName, KeyScript& script, std::string& error)
{
    script.events.clear();
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::vector<std::string> tokens;
        for (std::string t; fields >> t;) tokens.push_back(t);
        if (tokens.empty()) continue;

        const std::string where = sourceName + ":" + std::to_string(lineNumber) + ": ";
        if (tokens.size() != 3) {
            error = where + "expected '<frame> <down|up> <key>', got '" + line + "'";
            return false;
        }
        KeyEvent event;
        if (!ParseFrame(tokens[0], event.frame)) {
            error = where + "frame must be a whole number from 0 to 4294967295, got '" + tokens[0] + "'";
            return false;
        }
        if (tokens[1] == "down") {
            event.down = true;
        } else if (tokens[1] != "up") {
            error = where + "expected 'down' or 'up', got '" + tokens[1] + "'";
            return false;
        }
        event.key = KeyFromName(tokens[2]);
        if (event.key == 0) {
            error = where + "unknown key '" + tokens[2] + "' (keys: space return up down left right f1)";
            return false;
        }
        script.events.push_back(event);
    }
    // Events are applied by frame; within one frame in the order written (down then up is a tap).
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const KeyEvent& a, const KeyEvent& b) { return a.frame < b.frame; });
    return true;
}

bool LoadKeyScript(const std::string& path, KeyScript& script, std::string& error)
{
    script.events.clear();
    if (path == "-") return true;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read key script '" + path + "'";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        error = "cannot read key script '" + path + "'";
        return false;
    }
    return ParseKeyScript(text.str(), path, script, error);
}
