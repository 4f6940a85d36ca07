#pragma once
#include <string>
#include <string_view>

// The plain text as HTML: markup characters escaped, line breaks as <br>.
std::string htmlEscapeText(std::string_view text);
