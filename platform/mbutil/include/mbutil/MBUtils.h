// String helpers of the utility library: case, trimming, splitting, key=value lookups, number
// tests and conversions, and coloured terminal lines. All are pure functions except the line
// printers, which write to standard output.
#pragma once

#include <string>
#include <vector>

// Terminal escape for a colour name (compared without regard to case): "green" ESC[32m,
// "blue" ESC[34m, "magenta" ESC[35m, also "red", "yellow", "cyan", "white" and "black"; the empty
// name, and any name not listed, gives ESC[0m, back to the plain colour.
std::string termColor(const std::string& color = "");

// Line printers: colour escape, text1, the escape back to plain (blu and mag only), text2, a line
// break, on standard output.
void blk(const std::string& text1, const std::string& text2 = "");
void blu(const std::string& text1, const std::string& text2 = "");
void mag(const std::string& text1, const std::string& text2 = "");

// True when text begins (ends) with part; an empty part always matches.
bool strBegins(const std::string& text, const std::string& part, bool case_sensitive = true);
bool strEnds(const std::string& text, const std::string& part, bool case_sensitive = true);

// ASCII case conversion of a whole string; other bytes are left as they are.
std::string tolower(const std::string& text);
std::string toupper(const std::string& text);

// The text without leading and trailing blanks and tabs.
std::string stripBlankEnds(const std::string& text);
// True when the text holds a blank or a tab.
bool strContainsWhite(const std::string& text);

// Returns the part before the first separator (the whole text when there is none) and leaves the
// part after it in text (empty when there is none). The X form trims both parts.
std::string biteString(std::string& text, char separator);
std::string biteStringX(std::string& text, char separator);

// Splits at every separator: an empty text gives no items, an empty item between two separators
// is kept, one trailing empty item is dropped ("a,,b," gives "a", "", "b").
std::vector<std::string> parseString(const std::string& text, char separator);

// The value of key in a text of items "key=value" joined by item_separator, with key and value
// trimmed and the key compared exactly; the first match wins; "" when absent.
std::string tokStringParse(const std::string& text, const std::string& key, char item_separator,
                           char pair_separator);

// True for an optional sign, digits with at most one decimal point (at least one digit), and an
// optional exponent ("e" or "E", optional sign, digits). With blanks_allowed, leading and trailing
// blanks and tabs are ignored.
bool isNumber(const std::string& text, bool blanks_allowed = true);

// Fixed notation with `digits` decimals (0 to 15; values outside are clamped). Non-finite values
// give "nan", "inf" or "-inf".
std::string doubleToString(double value, int digits = 5);
// As doubleToString, then trailing zeros and a trailing point removed; "-0" becomes "0".
std::string doubleToStringX(double value, int digits = 5);
