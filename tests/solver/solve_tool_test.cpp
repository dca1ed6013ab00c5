// trevolia_solve, run as a program: its output lines and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/solver/cube_solver.h"

namespace {

struct ToolRun {
    std::vector<std::string> lines;
    // Stays -1 when popen fails or the tool does not exit normally, for instance when a signal
    // ends it.
    int nExitCode;
};

// Runs the tool with the arguments and the input text.
ToolRun RunTool(const std::string& args, const std::string& input) {
    // A file of this process's own: CTest runs the tests of this program side by side.
    const std::string inputPath = ::testing::TempDir() + "solve_tool_input-" + std::to_string(getpid()) + ".txt";
    std::ofstream(inputPath) << input;
    // stdin comes from the temporary file, and 2>&1 sends stderr into the same pipe, so error
    // lines are counted among the output lines.
    const std::string command = std::string(TREVOLIA_SOLVE_TOOL) + " " + args + " < " + inputPath + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ToolRun run{{}, -1};
    if (pipe == nullptr) return run;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    const int status = pclose(pipe);
    // The input file is removed only after pclose has waited for the tool to finish.
    std::remove(inputPath.c_str());
    // WIFEXITED is false for a tool ended by a signal, which is then reported as -1.
    run.nExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
    return run;
}

const std::string kSolved = "UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB";
const std::string kOneTurn = "UUFUUFUUFRRRRRRRRRFFDFFDFFDDDBDDBDDBLLLLLLLLLUBBUBBUBB";

TEST(SolveTool, PrintsOneLinePerInputLine) {
    // The second line ends in \r\n, yet the solved state still gives an empty solution line.
    const ToolRun run = RunTool("", kOneTurn + "\n" + kSolved + "\r\n" + "UUU\n" + kOneTurn + "\n");
    ASSERT_EQ(run.lines.size(), 4u);
    EXPECT_EQ(run.lines[0], "R'");
    EXPECT_EQ(run.lines[1], "");
    EXPECT_EQ(run.lines[2], "error: the line has 3 letters, not 54");
    EXPECT_EQ(run.lines[3], "R'") << "goes on after an invalid line";
    // The exit code is 2 once any line was invalid, even though the lines after it were solved.
    EXPECT_EQ(run.nExitCode, 2);
}

TEST(SolveTool, RandomStatesAreSeededAndSolved) {
    const ToolRun states = RunTool("-random:5 -seed:9", "");
    ASSERT_EQ(states.nExitCode, 0);
    ASSERT_EQ(states.lines.size(), 5u);
    // The same seed repeats the same states; a different seed gives different ones.
    EXPECT_EQ(RunTool("-random:5 -seed:9", "").lines, states.lines);
    EXPECT_NE(RunTool("-random:5 -seed:10", "").lines, states.lines);

    std::string input;
    for (const std::string& s : states.lines) input += s + "\n";
    const ToolRun solved = RunTool("", input);
    EXPECT_EQ(solved.nExitCode, 0);
    ASSERT_EQ(solved.lines.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // Parse the notation back and apply it.
        std::vector<cube_solver::FaceTurn> turns;
        std::istringstream words(solved.lines[i]);
        for (std::string w; words >> w;) {
            // The face is the letter's position in "URFDLB". No suffix means 1 quarter turn, "2"
            // means 2, and any other suffix (the prime) means 3.
            const auto face = static_cast<uint8_t>(std::string("URFDLB").find(w[0]));
            turns.push_back({face, static_cast<uint8_t>(w.size() == 1 ? 1 : w[1] == '2' ? 2 : 3)});
        }
        EXPECT_LE(turns.size(), 22u);  // 21 unless a slow build runs out of time
        std::string state = states.lines[i];
        cube_solver::ApplyTurns(turns, state);
        EXPECT_EQ(state, kSolved) << solved.lines[i];
    }
}

TEST(SolveTool, HelpAndBadOptions) {
    const ToolRun help = RunTool("--help", "");
    EXPECT_EQ(help.nExitCode, 0);
    std::string text;
    for (const std::string& l : help.lines) text += l + "\n";
    for (const char* needle : {"-random:N", "-seed:S", "U, R,", kSolved.c_str(), "error: <why>", "Exit code"})
        EXPECT_NE(text.find(needle), std::string::npos) << needle;

    // A bad number after -random: and an unknown option both exit with 2.
    EXPECT_EQ(RunTool("-random:x", "").nExitCode, 2);
    EXPECT_EQ(RunTool("--frobnicate", "").nExitCode, 2);
}

}  // namespace
