#pragma once

#include <string>
#include <string_view>

// What a text of an XML property list can hold: valid UTF-8 of the characters XML 1.0
// allows, without the carriage return, which XML readers turn into a line feed. File
// names may hold any other byte but "/" and NUL.

// True when `text` holds only such characters, so that it reads back unchanged.
bool isPropertyListText(std::string_view text);

// `text` with each byte that does not begin such a character replaced by U+FFFD.
std::string toPropertyListText(std::string_view text);
