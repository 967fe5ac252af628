// Name lists ("/Components=", "/Tasks=", component Types, stored choices):
// items separated by commas and blanks, double quotes around an item that
// holds either.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// Characters below "!" and commas separate items; "a,,b" has an empty item
// in the middle. In quotes any character counts, "" standing for one quote.
std::vector<std::string> ParseNameList(std::string_view text);
// "," between items; an item with a blank, quote or comma is quoted; one
// empty item is written as two quotes.
std::string JoinNameList(std::span<const std::string> items);
// Membership without regard to ASCII case, as names are compared.
bool NameListContains(std::span<const std::string> items, std::string_view name);
