// trevolia_solve: solves cube states given as facelet strings, one per line
// of standard input, or prints random ones (see kHelp).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <string_view>

#include "app/solver/cube_solver.h"

namespace {

constexpr const char* kHelp =
    "Usage: trevolia_solve [--help] [-random:N [-seed:S]]\n"
    "\n"
    "Reads cube states from standard input, one per line, and prints for each\n"
    "line a solution in at most 21 face turns (22 in rare cases), found by the\n"
    "two-phase method within milliseconds.\n"
    "\n"
    "A state is a string of 54 letters U R F D L B; each letter names a sticker\n"
    "by the face whose centre has its colour. The faces come in the order U, R,\n"
    "F, D, L, B, nine letters each, each face read row by row as seen from\n"
    "outside: the U face with the B face above it, the D face with the F face\n"
    "above it, the four side faces with the U face above them. The solved cube\n"
    "is UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB.\n"
    "\n"
    "Output, one line per input line:\n"
    "  the solution in face-turn notation, one space between turns: R U2 F' ...\n"
    "  (X turns face X a quarter clockwise as seen from outside, X2 a half turn,\n"
    "  X' a quarter counter-clockwise);\n"
    "  an empty line for a solved cube;\n"
    "  error: <why> for a line that is no cube: its length, a letter other than\n"
    "  U R F D L B, not nine of each letter, a centre in the wrong place, stickers\n"
    "  that no corner or edge carries or a piece there twice, a twisted corner,\n"
    "  a flipped edge, or two pieces swapped (a parity).\n"
    "\n"
    "Options:\n"
    "  -random:N   print N uniformly random reachable states instead, one per line\n"
    "  -seed:S     the seed (a whole number) of -random; without it the states\n"
    "              differ from run to run\n"
    "  --help      print this text and exit\n"
    "\n"
    "Exit code: 0 when every line was solved, 2 when a line was no cube (or an\n"
    "option was wrong), 1 when no solution was found (damaged program).\n";

// nRandom stays -1 unless a -random option was given, and bSeed tells an explicit seed of 0 apart
// from no seed at all.
struct Options {
    bool bHelp = false;
    long long nRandom = -1;
    bool bSeed = false;
    unsigned long long nSeed = 0;
};

// The value of "-name:value" as a whole number; false when arg is not that
// option or its value is no number.
bool ReadNumber(std::string_view arg, std::string_view name, unsigned long long* pValue, bool* pIsOption) {
    // Any argument that starts with "-" plus the name counts as this option. For example,
    // "-randomly" sets *pIsOption and then fails the ':' check, so it is reported as needing a
    // whole number rather than as unknown.
    if (arg.size() < name.size() + 1 || arg[0] != '-' || arg.substr(1, name.size()) != name) return false;
    *pIsOption = true;
    // Requiring name.size() + 3 characters ensures that at least one digit follows the colon, so
    // an empty value is rejected here.
    if (arg.size() < name.size() + 3 || arg[name.size() + 1] != ':') return false;
    const std::string digits(arg.substr(name.size() + 2));
    // Capping the value at 18 digits keeps it below 10^18, so the cast to long long at the -random
    // assignment cannot overflow.
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 18) return false;
    *pValue = std::strtoull(digits.c_str(), nullptr, 10);
    return true;
}

bool ParseOptions(int argc, char** argv, Options* pOptions) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-help" || arg == "-h") {
            pOptions->bHelp = true;
            continue;
        }
        unsigned long long value = 0;
        bool bIsOption = false;
        if (ReadNumber(arg, "random", &value, &bIsOption)) {
            pOptions->nRandom = static_cast<long long>(value);
            continue;
        }
        // When the argument already matched the "-random" prefix but was malformed, the seed check
        // is skipped so that the error below names it as needing a number. A repeated option
        // simply overwrites the earlier value.
        if (!bIsOption && ReadNumber(arg, "seed", &value, &bIsOption)) {
            pOptions->bSeed = true;
            pOptions->nSeed = value;
            continue;
        }
        if (bIsOption)
            std::fprintf(stderr, "error: %s needs a whole number, as in -random:10 or -seed:7\n", argv[i]);
        else
            std::fprintf(stderr, "error: unknown option %s (see trevolia_solve --help)\n", argv[i]);
        return false;
    }
    // Only a seed without -random is rejected. "-random:0 -seed:5" passes and prints nothing.
    if (pOptions->bSeed && pOptions->nRandom < 0) {
        std::fprintf(stderr, "error: -seed goes with -random:N\n");
        return false;
    }
    return true;
}

void PrintRandomStates(const Options& options) {
    // Without -seed, the generator is seeded once from std::random_device, so the output differs
    // between runs. With the same -seed, the same states come out.
    std::mt19937_64 random(options.bSeed ? options.nSeed : std::random_device{}());
    for (long long i = 0; i < options.nRandom; ++i)
        std::printf("%s\n", cube_solver::ToFacelets(cube_solver::RandomCube(random)).c_str());
}

// Solves every line of standard input; the exit code.
int SolveLines() {
    int exitCode = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        const cube_solver::SolveResult result = cube_solver::SolveFacelets(line);
        if (result.bSolved) {
            std::printf("%s\n", cube_solver::FormatTurns(result.turns).c_str());
        } else {
            std::printf("error: %s\n", result.message.c_str());
            // Only the first failing line sets the exit code. A bad line followed later by a
            // search failure still exits with 2. A failure with FaceletError::None means the state
            // was valid but no solution was found, which gives 1.
            if (exitCode == 0) exitCode = result.error != cube_solver::FaceletError::None ? 2 : 1;
        }
        // Flushing after every line lets a process reading through a pipe see each answer as soon
        // as it is produced.
        std::fflush(stdout);
    }
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Option errors exit with 2 before any output. --help takes precedence over -random.
    if (!ParseOptions(argc, argv, &options)) return 2;
    if (options.bHelp) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    // In random mode, standard input is never read.
    if (options.nRandom >= 0) {
        PrintRandomStates(options);
        return 0;
    }
    return SolveLines();
}
