// Opening the generator's source texts (res/art, res/music, res/sound).
#pragma once
#include <fstream>
#include <string>

// Opens `path` for reading; when it cannot, `error` says so and false is returned.
inline bool openSource(const std::string& path, std::ifstream& in, std::string& error)
{
    in.open(path);
    if (in) return true;
    error = "cannot read " + path;
    return false;
}
