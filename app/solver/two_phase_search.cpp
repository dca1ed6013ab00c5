#include <algorithm>
#include <ctime>
#include <memory>

#include "app/solver/coordinates.h"
#include "app/solver/cube_solver.h"
#include "app/solver/facelet_cube.h"
#include "app/solver/pruning_tables.h"

namespace cube_solver {

namespace {

using Tables = SolverTables;

std::unique_ptr<Tables>& TableStore() {
    static std::unique_ptr<Tables> s_tables;
    return s_tables;
}

const Tables& GetTables() {
    std::unique_ptr<Tables>& store = TableStore();
    if (!store) {
        auto tables = std::make_unique<Tables>();
        tables->moves = BuildMoveTables();
        tables->pruning = BuildPruningTables(tables->moves);
        store = std::move(tables);
    }
    return *store;
}

// The calling thread's processor time in seconds: the budgets count the
// solver's own work, so a busy machine does not change the solutions.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Longer than any solution the search accepts.
constexpr int kNoSolution = 23;
constexpr int kMaxLength = 22;

// A move may follow the last one unless it turns the same face, or the
// opposite face of a lower number (so U D is tried, D U not).
constexpr bool MayFollow(int face, int lastFace) {
    return lastFace < 0 || (face != lastFace && !(face % 3 == lastFace % 3 && face < lastFace));
}

// The moves that leave the phase 2 group (quarter turns of R, F, L, B): a
// phase 1 solution ends with one, else a shorter one ends where it does.
constexpr bool LeavesPhase2Group(int m) { return (FaceOfMove(m) % 3) != 0 && m % 3 != 1; }

// What the searches of one solve share: the best solution so far (in the
// cube's own faces) and when to stop.
class SearchGoal {
public:
    explicit SearchGoal(const SolveOptions& options) : m_options(options), m_start(ThreadSeconds()) {}

    int Best() const { return m_best; }
    bool Stopped() const { return m_stop; }
    const std::vector<FaceTurn>& Solution() const { return m_solution; }

    void Offer(std::vector<FaceTurn> solution) {
        m_best = static_cast<int>(solution.size());
        m_solution = std::move(solution);
        CheckTime();
    }

    void CheckTime() {
        const double elapsed = ThreadSeconds() - m_start;
        if (m_best <= m_options.nGoodLength && m_best > m_options.nShortLength) m_stop = true;
        if (elapsed > m_options.fSoftBudgetSeconds && m_best <= m_options.nFairLength) m_stop = true;
        if (elapsed > m_options.fHardBudgetSeconds && m_best <= kMaxLength) m_stop = true;
        if (elapsed > m_options.fGiveUpSeconds) m_stop = true;
    }

private:
    const SolveOptions m_options;
    const double m_start;
    std::vector<FaceTurn> m_solution;
    int m_best = kNoSolution;
    bool m_stop = false;
};

// How a searched cube relates to the cube to solve: the cube turned about
// its URF-DBL diagonal 0, 1 or 2 times, and perhaps inverted. Its faces map
// back through anFace; an inverted cube's solution is read backwards with
// each turn the other way.
struct SearchView {
    std::array<uint8_t, 6> anFace;
    bool bInverse;
};

// One two-phase search of one view, its phase 1 run one depth at a time.
class TwoPhaseSearch {
public:
    TwoPhaseSearch(const Tables& tables, const CubieCube& cube, const SearchView& view, SearchGoal& goal)
        : m_moves(tables.moves), m_pruning(tables.pruning), m_cube(cube), m_view(view), m_goal(goal) {
        m_twist = TwistOf(cube);
        m_flip = FlipOf(cube);
        m_slice = SliceOf(cube);
        m_corners = CornersOf(cube);
    }

    int FirstDepth() const { return Phase1Bound(m_twist, m_flip, m_slice); }

    // Every phase 1 solution of exactly depth1 moves, each followed by the
    // shortest phase 2 that beats the best solution so far.
    void SearchDepth(int depth1) {
        m_depth1 = depth1;
        if (depth1 >= FirstDepth()) Phase1(m_twist, m_flip, m_slice, m_corners, depth1, -1);
    }

private:
    int Phase1Bound(int twist, int flip, int slice) const {
        const size_t places = static_cast<size_t>(slice / kSliceOrderCount);
        return std::max({m_pruning.twistSlice[static_cast<size_t>(twist) * kSlicePlacesCount + places],
                         m_pruning.flipSlice[static_cast<size_t>(flip) * kSlicePlacesCount + places],
                         m_pruning.twistFlip[static_cast<size_t>(twist) * kFlipCount + static_cast<size_t>(flip)]});
    }

    int Phase2Bound(int corners, int edges8, int order) const {
        return std::max(
            m_pruning.cornersSlice[static_cast<size_t>(corners) * kSliceOrderCount + static_cast<size_t>(order)],
            m_pruning.edges8Slice[static_cast<size_t>(edges8) * kSliceOrderCount + static_cast<size_t>(order)]);
    }

    void Phase1(int twist, int flip, int slice, int corners, int togo, int lastMove) {
        if (m_goal.Stopped()) return;
        if (togo == 0) {
            if (twist == 0 && flip == 0 && slice < kSliceOrderCount && (lastMove < 0 || LeavesPhase2Group(lastMove)))
                StartPhase2(corners, slice);
            return;
        }
        if ((++m_nodes & 0xFFF) == 0) m_goal.CheckTime();
        const int lastFace = lastMove < 0 ? -1 : FaceOfMove(lastMove);
        for (int m = 0; m < kMoveCount; ++m) {
            if (!MayFollow(FaceOfMove(m), lastFace)) {
                m += 2;
                continue;
            }
            const int t = m_moves.twist[static_cast<size_t>(twist) * kMoveCount + static_cast<size_t>(m)];
            const int s = m_moves.slice[static_cast<size_t>(slice) * kMoveCount + static_cast<size_t>(m)];
            const size_t places = static_cast<size_t>(s / kSliceOrderCount);
            // The bounds one by one, the cheapest first: most moves fail one.
            const int twistBound = m_pruning.twistSlice[static_cast<size_t>(t) * kSlicePlacesCount + places];
            if (twistBound >= togo) continue;
            const int f = m_moves.flip[static_cast<size_t>(flip) * kMoveCount + static_cast<size_t>(m)];
            const int flipBound = m_pruning.flipSlice[static_cast<size_t>(f) * kSlicePlacesCount + places];
            if (flipBound >= togo) continue;
            const int pairBound = m_pruning.twistFlip[static_cast<size_t>(t) * kFlipCount + static_cast<size_t>(f)];
            if (pairBound >= togo) continue;
            const int bound = std::max({twistBound, flipBound, pairBound});
            // Already in the group with moves to spare: the rest would have
            // to leave it and come back, which a shorter phase 1 covers.
            if (bound == 0 && togo - 1 > 0 && togo - 1 < 5) continue;
            m_path[static_cast<size_t>(m_depth1 - togo)] = static_cast<uint8_t>(m);
            const int c = m_moves.corners[static_cast<size_t>(corners) * kMoveCount + static_cast<size_t>(m)];
            Phase1(t, f, s, c, togo - 1, m);
        }
    }

    void StartPhase2(int corners, int order) {
        m_goal.CheckTime();
        if (m_goal.Stopped()) return;
        const int maxDepth2 = m_goal.Best() - 1 - m_depth1;
        if (maxDepth2 < 0) return;
        if (m_pruning.cornersSlice[static_cast<size_t>(corners) * kSliceOrderCount + static_cast<size_t>(order)] >
            maxDepth2)
            return;
        const int edges8 = Edges8AfterPhase1();
        const int bound = Phase2Bound(corners, edges8, order);
        const int lastMove = m_depth1 > 0 ? m_path[static_cast<size_t>(m_depth1 - 1)] : -1;
        for (int depth2 = bound; depth2 <= maxDepth2; ++depth2) {
            m_depth2 = depth2;
            if (Phase2(corners, edges8, order, depth2, lastMove)) {
                m_goal.Offer(SolutionOfPath(m_depth1 + depth2));
                return;
            }
        }
    }

    // The U and D edges after phase 1, from the cube itself.
    int Edges8AfterPhase1() const {
        std::array<uint8_t, kEdgeCount> ep = m_cube.ep;
        for (int i = 0; i < m_depth1; ++i) {
            const CubieCube& move = MoveCubie(m_path[static_cast<size_t>(i)]);
            std::array<uint8_t, kEdgeCount> next{};
            for (size_t k = 0; k < kEdgeCount; ++k) next[k] = ep[move.ep[k]];
            ep = next;
        }
        return PermutationRank(ep.data(), 8);
    }

    bool Phase2(int corners, int edges8, int order, int togo, int lastMove) {
        if (togo == 0) return corners == 0 && edges8 == 0 && order == 0;
        const int lastFace = lastMove < 0 ? -1 : FaceOfMove(lastMove);
        for (int p = 0; p < kPhase2MoveCount; ++p) {
            const int m = kPhase2Moves[static_cast<size_t>(p)];
            if (!MayFollow(FaceOfMove(m), lastFace)) continue;
            const int c = m_moves.corners[static_cast<size_t>(corners) * kMoveCount + static_cast<size_t>(m)];
            const int e = m_moves.edges8[static_cast<size_t>(edges8) * kPhase2MoveCount + static_cast<size_t>(p)];
            const int o = m_moves.slice[static_cast<size_t>(order) * kMoveCount + static_cast<size_t>(m)];
            if (Phase2Bound(c, e, o) >= togo) continue;
            m_path[static_cast<size_t>(m_depth1 + m_depth2 - togo)] = static_cast<uint8_t>(m);
            if (Phase2(c, e, o, togo - 1, m)) return true;
        }
        return false;
    }

    // The first n moves of the path in the faces of the cube to solve.
    std::vector<FaceTurn> SolutionOfPath(int n) const {
        std::vector<FaceTurn> turns;
        for (int i = 0; i < n; ++i) {
            const int m = m_path[static_cast<size_t>(m_view.bInverse ? n - 1 - i : i)];
            const int quarters = m % 3 + 1;
            turns.push_back({m_view.anFace[static_cast<size_t>(m / 3)],
                             static_cast<uint8_t>(m_view.bInverse ? 4 - quarters : quarters)});
        }
        return turns;
    }

    const MoveTables& m_moves;
    const PruningTables& m_pruning;
    const CubieCube m_cube;
    const SearchView m_view;
    SearchGoal& m_goal;
    int m_twist = 0, m_flip = 0, m_slice = 0, m_corners = 0;
    std::array<uint8_t, 32> m_path{};
    int m_depth1 = 0;
    int m_depth2 = 0;
    uint32_t m_nodes = 0;
};

// The six views of a valid cube: turned 0, 1, 2 times about the diagonal,
// each as it is and inverted. Phase 1 of each finds different solutions; run
// side by side, depth by depth, one of them usually finds a short one soon.
std::vector<TwoPhaseSearch> SearchesOf(const Tables& tables, std::string_view facelets, SearchGoal& goal) {
    std::vector<TwoPhaseSearch> searches;
    std::string turned(facelets);
    std::array<uint8_t, 6> faces = {0, 1, 2, 3, 4, 5};
    for (int turn = 0; turn < 3; ++turn) {
        const CubieCube cube = ReadFacelets(turned).cube;
        searches.emplace_back(tables, cube, SearchView{faces, false}, goal);
        searches.emplace_back(tables, Inverse(cube), SearchView{faces, true}, goal);
        turned = TurnAboutDiagonal(turned);
        std::array<uint8_t, 6> next{};
        for (int f = 0; f < 6; ++f)
            next[static_cast<size_t>(f)] = faces[static_cast<size_t>(FaceBeforeDiagonalTurn(f))];
        faces = next;
    }
    return searches;
}

bool IsSolved(const std::string& facelets) { return facelets == SolvedFacelets(); }

}  // namespace

size_t PrepareSolverTables() {
    const Tables& t = GetTables();
    const auto bytes = [](const auto& v) { return v.size() * sizeof(v[0]); };
    return bytes(t.moves.twist) + bytes(t.moves.flip) + bytes(t.moves.slice) + bytes(t.moves.corners) +
           bytes(t.moves.edges8) + bytes(t.pruning.twistSlice) + bytes(t.pruning.flipSlice) +
           bytes(t.pruning.twistFlip) + bytes(t.pruning.cornersSlice) + bytes(t.pruning.edges8Slice);
}

bool SolverTablesBuilt() { return TableStore() != nullptr; }

namespace {

// Reads and checks the line; only a cube that needs a search gets the
// tables (from tablesOf()), so reading builds none.
template <typename TablesOf>
SolveResult Solve(std::string_view facelets, const SolveOptions& options, TablesOf tablesOf) {
    SolveResult result;
    const FaceletReading reading = ReadFacelets(facelets);
    if (reading.error != FaceletError::None) {
        result.error = reading.error;
        result.message = reading.message;
        return result;
    }
    std::string check(facelets);
    if (IsSolved(check)) {
        result.bSolved = true;
        return result;
    }
    const SolverTables& tables = tablesOf();  // before the clock starts
    SearchGoal goal(options);
    std::vector<TwoPhaseSearch> searches = SearchesOf(tables, facelets, goal);
    for (int depth1 = 0; depth1 < goal.Best() && !goal.Stopped(); ++depth1)
        for (TwoPhaseSearch& search : searches) search.SearchDepth(depth1);
    result.turns = goal.Solution();
    // The check: the solution applied through the facelet geometry.
    ApplyTurns(result.turns, check);
    result.bSolved = !result.turns.empty() && result.turns.size() <= static_cast<size_t>(kMaxLength) && IsSolved(check);
    if (!result.bSolved) {
        result.turns.clear();
        result.message = "no solution found (the solver's tables are damaged)";
    }
    return result;
}

}  // namespace

SolveResult SolveFacelets(std::string_view facelets, const SolveOptions& options) {
    return Solve(facelets, options, GetTables);
}

SolveResult SolveFaceletsWith(const SolverTables& tables, std::string_view facelets, const SolveOptions& options) {
    return Solve(facelets, options, [&]() -> const SolverTables& { return tables; });
}

std::string FormatTurns(const std::vector<FaceTurn>& turns) {
    static constexpr const char* kPower[4] = {"", "", "2", "'"};
    std::string s;
    for (const FaceTurn& t : turns) {
        if (!s.empty()) s += ' ';
        s += kFaceLetters[t.face];
        s += kPower[t.quarters & 3];
    }
    return s;
}

void ApplyTurns(const std::vector<FaceTurn>& turns, std::string& facelets) {
    for (const FaceTurn& t : turns)
        for (int q = 0; q < t.quarters; ++q) ApplyPermutation(FaceTurnPermutation(t.face), facelets);
}

CubieCube RandomCube(std::mt19937_64& random) {
    CubieCube c = SolvedCubie();
    std::shuffle(c.cp.begin(), c.cp.end(), random);
    std::shuffle(c.ep.begin(), c.ep.end(), random);
    // Equal parities: swapping two edges changes the edges' parity alone.
    if (CornerParity(c) != EdgeParity(c)) std::swap(c.ep[0], c.ep[1]);
    std::uniform_int_distribution<int> twist(0, 2);
    std::uniform_int_distribution<int> flip(0, 1);
    int twistSum = 0;
    int flipSum = 0;
    for (size_t i = 0; i + 1 < kCornerCount; ++i) twistSum += c.co[i] = static_cast<uint8_t>(twist(random));
    for (size_t i = 0; i + 1 < kEdgeCount; ++i) flipSum += c.eo[i] = static_cast<uint8_t>(flip(random));
    c.co[kCornerCount - 1] = static_cast<uint8_t>((3 - twistSum % 3) % 3);
    c.eo[kEdgeCount - 1] = static_cast<uint8_t>(flipSum % 2);
    return c;
}

}  // namespace cube_solver
