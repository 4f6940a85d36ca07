#pragma once
// Shared by the package tests.
#include <string>

// Every byte value once, in order: content that no text conversion may touch.
inline std::string allByteValues()
{
    std::string s;
    for (int i = 0; i < 256; ++i)
        s += char(i);
    return s;
}
