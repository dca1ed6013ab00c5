// One source for the options: the manual page lists exactly the options that
// "trevolia --help" prints, read off both as a reader would (the forms in the
// first column of the help text; the tags of the manual page's OPTIONS
// section), so that neither can gain or lose an option alone.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// An option's spelling: its form up to the value (':' or '['), lower case;
// "-seed:N" and "-seed:time" are both "-seed".
std::string Spelling(const std::string& form) { return Lower(form.substr(0, form.find_first_of(":["))); }

// The forms of a first column such as "-seed:N, -seed:time" or
// "-width:n, -height:n", one spelling each.
void AddForms(const std::string& column, std::set<std::string>* spellings) {
    size_t at = 0;
    while (at < column.size()) {
        size_t end = column.find(", ", at);
        if (end == std::string::npos) end = column.size();
        const std::string form = column.substr(at, end - at);
        if (!form.empty() && (form[0] == '-' || form[0] == '/')) spellings->insert(Spelling(form));
        at = end + 2;
    }
}

// The options of a --help text: lines "  -form, -form   help"; the forms end
// where ", " no longer follows one.
std::set<std::string> HelpOptions(const std::string& text) {
    std::set<std::string> spellings;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("  -", 0) != 0 && line.rfind("  /", 0) != 0) continue;
        size_t end = 2;
        for (;;) {
            end = line.find(' ', end);
            if (end == std::string::npos || end == 0 || line[end - 1] != ',') break;
            ++end;
        }
        AddForms(line.substr(2, end == std::string::npos ? std::string::npos : end - 2), &spellings);
    }
    return spellings;
}

// A tag line of the manual page as it reads: a font macro's arguments
// (quotes respected) joined without spaces, font escapes dropped, "\-" a
// hyphen.
std::string RenderTag(const std::string& line) {
    std::string args = line.substr(line.find(' ') == std::string::npos ? line.size() : line.find(' ') + 1);
    std::string joined;
    bool quoted = false;
    for (char c : args) {
        if (c == '"')
            quoted = !quoted;
        else if (c != ' ' || quoted)
            joined += c;
    }
    std::string text;
    for (size_t i = 0; i < joined.size(); ++i) {
        if (joined[i] == '\\' && i + 1 < joined.size()) {
            if (joined[i + 1] == 'f') {
                i += 2;  // \fB, \fI, \fR, \fP
                continue;
            }
            text += joined[i + 1];  // \- and the like
            ++i;
            continue;
        }
        text += joined[i];
    }
    return text;
}

// The options of the manual page: the tag after each ".TP" of its OPTIONS
// section.
std::set<std::string> ManualOptions(const std::string& page) {
    std::set<std::string> spellings;
    std::istringstream in(page);
    std::string line;
    bool options = false, tag = false;
    while (std::getline(in, line)) {
        if (line.rfind(".SH", 0) == 0) {
            options = line.find("OPTIONS") != std::string::npos;
            continue;
        }
        if (!options) continue;
        if (tag) AddForms(RenderTag(line), &spellings);
        tag = line.rfind(".TP", 0) == 0;
    }
    return spellings;
}

std::string ProgramOutput(const std::string& args) {
    std::string out;
    FILE* p = popen((std::string(TREVOLIA_PROGRAM) + " " + args + " 2>/dev/null").c_str(), "r");
    if (p == nullptr) return out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

std::string Join(const std::set<std::string>& spellings) {
    std::string text;
    for (const std::string& s : spellings) text += s + " ";
    return text;
}

TEST(ProgramDocs, ReadingBothWaysFindsTheirOptions) {
    EXPECT_EQ(Join(HelpOptions("Usage: trevolia [option ...]\n"
                               "  -adapter:n               use adapter n\n"
                               "  -constantframetime[:s]   advance time\n"
                               "  -seed:N, -seed:time      seed, the mixes\n"
                               "  -a-very-long-option-name:PATH, -b text, with a comma\n"
                               "  -help, --help, -h, /?    print this text\n"
                               "Keys: see trevolia(6).\n")),
              "--help -a-very-long-option-name -adapter -b -constantframetime -h -help -seed /? ");
    EXPECT_EQ(Join(ManualOptions(".SH OPTIONS\n.TP\n.BI \\-width: n \", \\-height:\" n\nSize.\n"
                                 ".TP\n.BR \\-constantframetime [:\\fIs\\fR]\nTime.\n"
                                 ".TP\n.BR \\-help \", \" \\-\\-help \", \" \\-h \", \" /?\nHelp.\n"
                                 ".SH KEYS\n.TP\n.B F2\nSettings.\n")),
              "--help -constantframetime -h -height -help -width /? ");
}

TEST(ProgramDocs, ManualPageListsExactlyTheOptionsOfHelp) {
    const std::set<std::string> help = HelpOptions(ProgramOutput("--help"));
    std::ifstream in(TREVOLIA_MANUAL_PAGE);
    const std::set<std::string> manual =
        ManualOptions(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    ASSERT_GE(help.size(), 20u) << Join(help);
    EXPECT_EQ(Join(manual), Join(help)) << "manual page (left) and --help (right) differ";
}

}  // namespace
