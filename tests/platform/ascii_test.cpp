/*
 * Checks EqualIgnoringAsciiCase and QuotedExcerpt. EqualIgnoringAsciiCase compares whole string
 * views byte by byte, folding only A-Z onto a-z, and must give the same answer in both argument
 * orders. QuotedExcerpt wraps a string in single quotes. Past forty bytes it keeps the first forty
 * and puts "..." before the closing quote.
 */
#include "platform/base/ascii.h"

#include <gtest/gtest.h>

namespace {

// One table row: two inputs and whether they must compare equal.
struct CaseFoldCase {
    const char* a;
    const char* b;
    bool equal;
};

// Only A-Z fold onto a-z: the neighbours of the letters ('@' '[' '`' '{'),
// which a bitwise fold would pair, and UTF-8 letters stay distinct.
TEST(EqualIgnoringAsciiCase, FoldsOnlyAsciiLetters) {
    // Covers equal and unequal lengths, the empty pair, punctuation and multibyte text.
    const CaseFoldCase cases[] = {
        {"TextureFilename", "texturefilename", true},
        {"CULLMODE", "CullMode", true},
        {"", "", true},
        {"abc", "abcd", false},
        {"abc", "abd", false},
        {"@", "`", false},
        {"[", "{", false},
        {"\xC3\x89", "\xC3\xA9", false},  // É, é
        {"\xC3\x89t\xC3\xA9", "\xC3\x89T\xC3\xA9", true},
    };
    for (const CaseFoldCase& c : cases) {
        EXPECT_EQ(EqualIgnoringAsciiCase(c.a, c.b), c.equal) << '"' << c.a << "\" vs \"" << c.b << '"';
        // Swapped arguments check that the comparison is symmetric.
        EXPECT_EQ(EqualIgnoringAsciiCase(c.b, c.a), c.equal) << "reversed: \"" << c.b << "\" vs \"" << c.a << '"';
    }
}

TEST(EqualIgnoringAsciiCase, ComparesTheWholeViewIncludingNulBytes) {
    // The explicit length 4 keeps the embedded NUL, so the fourth byte is still compared. A
    // NUL-terminated comparison would stop at the NUL and call these equal.
    EXPECT_FALSE(EqualIgnoringAsciiCase(std::string_view("ab\0c", 4), std::string_view("ab\0d", 4)));
    EXPECT_TRUE(EqualIgnoringAsciiCase(std::string_view("AB\0c", 4), std::string_view("ab\0C", 4)));
}

TEST(QuotedExcerpt, QuotesAndCutsAfterFortyBytes) {
    const std::string forty(40, 'x');
    EXPECT_EQ(QuotedExcerpt("abc"), "'abc'");
    EXPECT_EQ(QuotedExcerpt(""), "''");
    EXPECT_EQ(QuotedExcerpt(forty), "'" + forty + "'");
    // Exactly forty bytes stays whole; forty-two keeps the first forty and appends "...".
    EXPECT_EQ(QuotedExcerpt(forty + "yz"), "'" + forty + "...'");
}

}  // namespace
