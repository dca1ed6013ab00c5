// The player's personal bests: the shortest time and the fewest moves in
// which the cube was solved after a Mix, kept in a small text file.
//
// The file is "bests" in the folder "trevolia" of the XDG state folder:
// $XDG_STATE_HOME/trevolia/bests when XDG_STATE_HOME is an absolute path,
// else ~/.local/state/trevolia/bests. It reads
//
//   trevolia personal bests 1
//   time 83.412000
//   moves 57
//
// and is written atomically: a temporary file beside it, flushed to disk,
// then renamed over it, so a crash or a full disk leaves the older record
// whole. A missing, damaged or unwritable file means no bests and one
// problem line for the debug output, never a crash; a damaged file is kept
// beside the new one as "bests.damaged".
#pragma once

#include <cstdint>
#include <string>

struct PersonalBests {
    double fTime;  // seconds
    int32_t nMoves;
};

// The file's path; empty when neither XDG_STATE_HOME (absolute) nor HOME is
// set.
std::string PersonalBestsPath();

enum class BestsFile : uint8_t { Found, Missing, Damaged };

// Reads the record. For Missing and Damaged, *pProblem says why.
BestsFile ReadPersonalBests(const std::string& path, PersonalBests* pBests, std::string* pProblem);

// Writes the record atomically, making its folder when needed. False, with
// the reason in *pProblem, when it cannot; the older file is then untouched.
bool WritePersonalBests(const std::string& path, const PersonalBests& bests, std::string* pProblem);

// What a solve did to the record.
struct SolveVerdict {
    bool bNewBest;         // the time or the move count beat the record (or there was none)
    PersonalBests record;  // the best time and the fewest moves after this solve
};

// Compares a solve with the record at path and writes the better values
// back. *pProblem is empty, or one line about what went wrong with the file.
SolveVerdict RecordSolve(const std::string& path, double fTime, int32_t nMoves, std::string* pProblem);
