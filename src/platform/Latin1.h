// Latin-1 to UTF-8: the program's texts and the forms it posts are Latin-1, while a terminal, a
// web page and the server's store speak UTF-8.
#pragma once
#include <string>
#include <string_view>

std::string latin1ToUtf8(std::string_view latin1);
