// solver/equations/renumber_gps.cpp — GPSKCA with its two sorts, the node
// renumbering renumber_gps and the matrix diagnostic renumber_matrix_gps.
//
// WORK layout (N entries each, 1-based by node unless noted):
//   NEW    new number of a node (0 while unnumbered; during the combining
//          stage the position of an unplaced node in QUEUE)
//   LEVELS two level arrays: the structure rooted at the first endpoint
//          (then the combined levels) and a trial / second-endpoint
//          structure (its sign marks the pieces already gathered, and
//          during the numbering it holds the nodes by their new number)
//   QUEUE  the nodes of the current component in level order, in pieces,
//          or by level
//   EXTRA  what is left: the candidate roots; the pieces' sizes and starts
//          and the level widths; the level starts of the numbering.
// A component of c nodes and depth k needs 4N + (candidates), 4N + 2m + 2k
// (m nodes off the agreeing levels, at most c - k) and 4N + k + 1 entries,
// so 6N + 3 always suffice.  Every level structure costs one pass over the
// component's connections; the sorts are in place.
#include "solver/equations/renumber_gps.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "platform/console_io.h"
#include "solver/equations/bandwidth_optimisation.h"
#include "solver/equations/freedom_tables.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/run_context.h"

namespace {

// Renumbers the nodes of a graph so that connected nodes get numbers close together. Two callers,
// one for mesh nodes and one for a matrix's equations, build a 1-based connection list and pass it
// to GPSKCA. That routine takes one connected component at a time, lays it out in breadth-first
// levels from two far-apart nodes, merges the two layouts and numbers the result level by level.
// The helpers work on slices of one shared WORK array, where a zero level means "not reached yet",
// so levels have to be cleared between breadth-first runs over the same nodes.
struct LevelStructure {
    // The root is level 1, so a lone node gives depth 1 and width 1.
    std::int32_t depth = 0;
    std::int32_t width = 0;
    std::int32_t count = 0;        // nodes reached (QUEUE[1 .. count])
    std::int32_t last_start = 1;   // QUEUE index of the first node of the last level
    // When set, depth, width and count describe the part reached so far, including the level that
    // hit the limit.
    bool aborted = false;          // a level reached the width limit
};

// The structure rooted at root over the nodes whose LEVEL is 0 (the
// root's component).  width_limit > 0 stops at the first level of that
// many nodes.  Returns 0, or 33 for a connection outside 1 .. N.
std::int32_t level_structure(std::int32_t root, std::int32_t N, const std::int32_t *DEGREE,
                             const std::int64_t *RSTART, const std::int32_t *CONNEC, std::int32_t *LEVEL,
                             std::int32_t *QUEUE, std::int32_t width_limit, LevelStructure &s)
{
    s = LevelStructure{};
    LEVEL[root] = 1;
    QUEUE[1] = root;
    // QUEUE[first .. last] is the level being expanded, and tail is the last filled slot; nodes
    // appended behind last form the next level.
    std::int32_t tail = 1, first = 1, last = 1;
    s.depth = 1;
    s.width = 1;
    for (;;) {
        for (std::int32_t h = first; h <= last; ++h) {
            const std::int32_t node = QUEUE[h];
            const std::int32_t next = LEVEL[node] + 1;
            const std::int64_t end = RSTART[node] + DEGREE[node];
            for (std::int64_t p = RSTART[node]; p < end; ++p) {
                const std::int32_t j = CONNEC[p];
                // The range test has to come before LEVEL[j] is read, since j is used directly as
                // an index.
                if (j < 1 || j > N) {
                    std::printf("NODE:%d\nRSTART[NODE]:%lld\nDEGREE[NODE]:%d\nJPTR:%lld\nJNODE:%d\n", node,
                                static_cast<long long>(RSTART[node]), DEGREE[node], static_cast<long long>(p), j);
                    std::fflush(stdout);
                    s.count = tail;
                    return 33;
                }
                // The level doubles as the visited mark, so a node enters QUEUE once and keeps its
                // smallest distance from the root.
                if (LEVEL[j] == 0) {
                    LEVEL[j] = next;
                    QUEUE[++tail] = j;
                }
            }
        }
        // Nothing was appended, so the level just expanded is the deepest; leaving here keeps
        // depth and last_start on it instead of on an empty level.
        if (tail == last)
            break;
        const std::int32_t size = tail - last;
        ++s.depth;
        s.width = std::max(s.width, size);
        s.last_start = last + 1;
        first = last + 1;
        last = tail;
        // Equality is enough to stop: the caller accepts a strictly smaller width, so a candidate
        // that ties the best one has already lost.
        if (width_limit > 0 && size >= width_limit) {
            s.aborted = true;
            break;
        }
    }
    s.count = tail;
    return 0;
}

// Resets the nodes listed in QUEUE and no others, so the cost follows the component's size instead
// of N. QUEUE must still hold the run that set the levels, or another run over the same nodes.
void clear_levels(std::int32_t *LEVEL, const std::int32_t *QUEUE, std::int32_t count)
{
    for (std::int32_t s = 1; s <= count; ++s)
        LEVEL[QUEUE[s]] = 0;
}

// GPSKCP on a list, with its caller's line on failure.
bool sort_by_degree(std::int32_t n, std::int32_t *list, const std::int32_t *DEGREE, std::int32_t *ERROR)
{
    std::int32_t error = 0;
    GPSKCP(n, list, DEGREE, &error);
    if (error != 0) {
        std::printf("error:%d from GPSKCP\n", error);
        std::fflush(stdout);
        *ERROR = 201;
        return false;
    }
    return true;
}

// Appends the unnumbered neighbours of w in level `level` to INV after
// count, sorted by degree, and numbers them base + position.
bool number_neighbours(std::int32_t w, std::int32_t level, const std::int32_t *DEGREE, const std::int64_t *RSTART,
                       const std::int32_t *CONNEC, std::int32_t *NEW, const std::int32_t *LEVEL, std::int32_t *INV,
                       std::int32_t &count, std::int32_t base, std::int32_t *ERROR)
{
    // The new neighbours will occupy INV[seg .. count]; entries before seg are already numbered
    // and must not move.
    const std::int32_t seg = count + 1;
    const std::int64_t end = RSTART[w] + DEGREE[w];
    for (std::int64_t p = RSTART[w]; p < end; ++p) {
        const std::int32_t x = CONNEC[p];
        if (NEW[x] == 0 && LEVEL[x] == level) {
            NEW[x] = -1;   // taken: a second mention does not append it again
            INV[++count] = x;
        }
    }
    // No neighbour qualified. The sort reports an error for an empty list, so this normal case has
    // to leave first.
    if (count < seg)
        return true;
    // The pointer is shifted so that index 1 of the sublist is INV[seg].
    if (!sort_by_degree(count - seg + 1, INV + seg - 1, DEGREE, ERROR))
        return false;
    // Numbers are given after the sort because they follow the sorted position, and they replace
    // the -1 marks. With base 10 and seg 4, two neighbours become 14 and 15.
    for (std::int32_t s = seg; s <= count; ++s)
        NEW[INV[s]] = base + s;
    return true;
}

} // namespace

void GPSKCP(std::int32_t N, std::int32_t *LIST, const std::int32_t *DEGREE, std::int32_t *ERROR)
{
    if (N < 1) {
        std::printf("error in GPSKCP\n");
        std::fflush(stdout);
        *ERROR = 1;
        return;
    }
    *ERROR = 0;
    // The node number as second criterion makes the order total for distinct nodes, so the result
    // does not depend on the order in which the search filled LIST.
    std::sort(LIST + 1, LIST + 1 + N, [DEGREE](std::int32_t a, std::int32_t b) {
        return DEGREE[a] < DEGREE[b] || (DEGREE[a] == DEGREE[b] && a < b);
    });
}

void GPSKCQ(std::int32_t N, std::int32_t *KEY, std::int32_t *PARTNER, std::int32_t *ERROR)
{
    if (N < 1) {
        std::printf("error in GPSKCQ\n");
        std::fflush(stdout);
        *ERROR = 1;
        return;
    }
    *ERROR = 0;
    // heap sort of the pairs: the heap's top is the pair that goes last
    // (smallest key, largest partner among equal keys)
    auto goes_before = [KEY, PARTNER](std::int32_t a, std::int32_t b) {
        return KEY[a] > KEY[b] || (KEY[a] == KEY[b] && PARTNER[a] < PARTNER[b]);
    };
    auto swap_pairs = [KEY, PARTNER](std::int32_t a, std::int32_t b) {
        std::swap(KEY[a], KEY[b]);
        std::swap(PARTNER[a], PARTNER[b]);
    };
    // Restores the heap over 1 .. size when only the pair at root may be out of place: it sinks
    // until neither child belongs later in the final order.
    auto sift = [&](std::int32_t root, std::int32_t size) {
        for (;;) {
            std::int32_t child = 2 * root;
            if (child > size)
                return;
            if (child + 1 <= size && goes_before(child, child + 1))
                ++child;
            if (!goes_before(root, child))
                return;
            swap_pairs(root, child);
            root = child;
        }
    };
    // Positions above N / 2 have no children, so the build starts at the last parent and works up
    // to the top.
    for (std::int32_t r = N / 2; r >= 1; --r)
        sift(r, N);
    // The top goes last among the remaining pairs, so it moves to the end and the heap shrinks by
    // one. Keys 2, 5, 3 form a heap with 2 on top; the swaps give 3, 5, 2 and then 5, 3, 2.
    for (std::int32_t size = N; size > 1; --size) {
        swap_pairs(1, size);
        sift(1, size - 1);
    }
}

// Checks the arguments, numbers the components into NEW, verifies that result and then chooses
// between it, its reverse and the entry numbering. PERMUT is written in the last loop, so every
// error return leaves the entry numbering intact, with BANDWD and PROFIL at 0.
void GPSKCA(std::int32_t N, const std::int32_t *DEGREE, const std::int64_t *RSTART, const std::int32_t *CONNEC,
            bool OPTPRO, std::int32_t WRKLEN, std::int32_t *PERMUT, std::int32_t *WORK, std::int32_t *BANDWD,
            std::int64_t *PROFIL, std::int32_t *ERROR, std::int32_t *SPACE)
{
    *ERROR = 0;
    *SPACE = 0;
    *BANDWD = 0;
    *PROFIL = 0;
    if (OPTPRO) {   // only the bandwidth variant exists
        *ERROR = 5;
        return;
    }
    if (N < 1) {
        *ERROR = 2;
        return;
    }
    // Held in 64 bits so that products such as 4 * n cannot overflow for a large N.
    const std::int64_t n = N;
    // This limit and the 4N limit below report differently: for N = 10, a WRKLEN of 19 gives error
    // 10 with SPACE 0, while 39 gives error 101 with SPACE 40.
    if (WRKLEN < 2 * n) {
        *ERROR = 10;
        return;
    }
    // The signs are checked first because the next loop uses DEGREE as the length of each row.
    for (std::int32_t i = 1; i <= N; ++i)
        if (DEGREE[i] < 0) {
            *ERROR = 1;
            return;
        }
    for (std::int32_t i = 1; i <= N; ++i)
        for (std::int64_t p = RSTART[i]; p < RSTART[i] + DEGREE[i]; ++p)
            if (CONNEC[p] == i) {
                *ERROR = 3;
                return;
            }
    std::int64_t space = 4 * n;
    if (WRKLEN < space) {
        *SPACE = static_cast<std::int32_t>(std::min<std::int64_t>(space, INT32_MAX));
        *ERROR = 101;
        return;
    }
    // Each slice is addressed from 1, so WORK[0] stays unused. For N = 10, NEW is WORK[1 .. 10],
    // LV 11 .. 20, LT 21 .. 30, QUEUE 31 .. 40, and EXTRA begins at 41.
    std::int32_t *NEW = WORK;
    std::int32_t *LV = WORK + n;
    std::int32_t *LT = WORK + 2 * n;
    std::int32_t *QUEUE = WORK + 3 * n;
    std::int32_t *EXTRA = WORK + 4 * n;
    const std::int64_t extra = WRKLEN - 4 * n;
    // The searches need zero levels and the component loop needs zero in NEW, so earlier contents
    // of WORK must not survive.
    std::fill(WORK + 1, WORK + 1 + 4 * n, 0);

    // numbered is also the offset of the next component's numbers. cursor moves forward only,
    // because a node that has its number keeps it.
    std::int32_t numbered = 0, cursor = 1;
    while (numbered < N) {
        while (NEW[cursor] != 0)
            ++cursor;
        // the component of the first unnumbered node, and its node of
        // smallest degree (the first of equal ones)
        LevelStructure s;
        if ((*ERROR = level_structure(cursor, N, DEGREE, RSTART, CONNEC, LT, QUEUE, 0, s)) != 0)
            return;
        const std::int32_t c = s.count;
        std::int32_t v = QUEUE[1];
        // QUEUE[1 .. c] is the whole component here, because this run had no width limit.
        for (std::int32_t k = 2; k <= c; ++k)
            if (DEGREE[QUEUE[k]] < DEGREE[v])
                v = QUEUE[k];
        // LT served as scratch for finding the component; the trial structures below need it clear
        // again.
        clear_levels(LT, QUEUE, c);

        // 1. endpoints of a pseudo-diameter
        std::int32_t *LVp = LV, *LTp = LT;
        LevelStructure sv;
        if ((*ERROR = level_structure(v, N, DEGREE, RSTART, CONNEC, LVp, QUEUE, 0, sv)) != 0)
            return;
        std::int32_t u = 0;
        for (;;) {
            // The last level fills the end of QUEUE, from last_start to c. This needs QUEUE to
            // hold the structure of the current v, which is also true after a restart.
            const std::int32_t last_count = c - sv.last_start + 1;
            if (!sort_by_degree(last_count, QUEUE + sv.last_start - 1, DEGREE, ERROR))
                return;
            std::int32_t candidates = 0;
            // After the sort, equal degrees are adjacent and the first of each run is taken:
            // degrees 2, 2, 3, 5, 5 give three candidates. They are copied to EXTRA because every
            // trial overwrites QUEUE.
            for (std::int32_t k = sv.last_start; k <= c; ++k)
                if (k == sv.last_start || DEGREE[QUEUE[k]] != DEGREE[QUEUE[k - 1]]) {
                    if (candidates + 1 > extra) {
                        *SPACE = static_cast<std::int32_t>(std::min<std::int64_t>(4 * n + candidates + 1, INT32_MAX));
                        *ERROR = 101;
                        return;
                    }
                    EXTRA[++candidates] = QUEUE[k];
                }
            space = std::max<std::int64_t>(space, 4 * n + candidates);
            // INT32_MAX means that no width is known yet. The first trial then runs without a
            // limit, so it either restarts the search or supplies u.
            std::int32_t best_width = INT32_MAX;
            bool deeper = false;
            for (std::int32_t k = 1; k <= candidates; ++k) {
                const std::int32_t w = EXTRA[k];
                LevelStructure sw;
                if ((*ERROR = level_structure(w, N, DEGREE, RSTART, CONNEC, LTp, QUEUE,
                                              best_width == INT32_MAX ? 0 : best_width, sw)) != 0)
                    return;
                if (!sw.aborted && sw.depth > sv.depth) {
                    // a deeper structure: the search starts again from w
                    clear_levels(LVp, QUEUE, c);
                    // The trial was not aborted, so QUEUE held all c nodes and the old levels
                    // could be cleared through it. After the exchange LVp describes w, and LTp is
                    // empty for the next trial.
                    std::swap(LVp, LTp);
                    v = w;
                    sv = sw;
                    deeper = true;
                    // The remaining candidates came from the old structure's last level, so they
                    // are dropped. The repetition ends because depth grows with each restart and
                    // cannot exceed c.
                    break;
                }
                // On equal width the earlier candidate stays, which is the one of smaller degree.
                if (!sw.aborted && sw.width < best_width) {
                    best_width = sw.width;
                    u = w;
                }
                // An aborted trial has reached sw.count nodes, and QUEUE beyond that is left over
                // from an earlier run.
                clear_levels(LTp, QUEUE, sw.count);
            }
            if (!deeper)
                break;
        }
        LevelStructure su;
        // The levels of u were cleared after its trial and later trials reused QUEUE, so its
        // structure is built again in full.
        if ((*ERROR = level_structure(u, N, DEGREE, RSTART, CONNEC, LTp, QUEUE, 0, su)) != 0)
            return;
        if (su.depth != sv.depth || su.count != c)
            stop_with_error("unexpected error");
        const std::int32_t depth = sv.depth;

        // 2. combined level structure: nodes whose two levels agree keep
        // them; the others are gathered into pieces at the front of QUEUE
        std::int32_t m = 0;
        for (std::int32_t k = 1; k <= c; ++k) {
            const std::int32_t x = QUEUE[k];
            // Level l seen from u corresponds to level depth + 1 - l seen from v. With depth 5, a
            // node at level 2 from v and level 4 from u agrees, since 5 + 1 - 4 = 2. A zero in LTp
            // then marks it as placed.
            if (LVp[x] == depth + 1 - LTp[x]) {
                LTp[x] = 0;
            } else {
                ++m;
                // After the loop QUEUE[1 .. m] holds the disagreeing nodes and QUEUE[m + 1 .. c]
                // the agreeing ones; the later steps depend on this split.
                std::swap(QUEUE[m], QUEUE[k]);
            }
        }
        // Two arrays of m entries and two of depth entries follow the four slices. For N = 100, m
        // = 10 and depth = 20 that is 400 + 20 + 40 = 460.
        const std::int64_t need = 4 * n + 2LL * m + 2LL * depth;
        space = std::max(space, need);
        if (need > WRKLEN) {
            *SPACE = static_cast<std::int32_t>(std::min<std::int64_t>(need, INT32_MAX));
            *ERROR = 102;
            return;
        }
        std::int32_t *piece_size = EXTRA;
        std::int32_t *piece_start = EXTRA + m;
        std::int32_t *width = EXTRA + 2 * m;
        std::int32_t *count = EXTRA + 2 * m + depth;
        // NEW is borrowed as the inverse of QUEUE, so a neighbour can be moved without searching
        // for it. These positions must be zeroed before the numbering, which reads nonzero as
        // taken.
        for (std::int32_t k = 1; k <= m; ++k)
            NEW[QUEUE[k]] = k;
        std::int32_t pieces = 0, tail = 0;
        // Collects connected pieces inside QUEUE itself: QUEUE[first .. tail] is the current
        // piece, and unvisited nodes lie behind it up to m.
        while (tail < m) {
            const std::int32_t first = tail + 1;
            // The negative sign marks the node as gathered while keeping its level from u
            // readable.
            LTp[QUEUE[first]] = -LTp[QUEUE[first]];
            tail = first;
            for (std::int32_t head = first; head <= tail; ++head) {
                const std::int32_t y = QUEUE[head];
                const std::int64_t end = RSTART[y] + DEGREE[y];
                for (std::int64_t p = RSTART[y]; p < end; ++p) {
                    const std::int32_t z = CONNEC[p];
                    if (LTp[z] <= 0)
                        continue;   // placed, gathered, or outside the component
                    // z changes places with the node just behind the piece, and both positions in
                    // NEW are updated. If z already stands there, the exchange has no effect.
                    const std::int32_t at = NEW[z], moved = QUEUE[tail + 1];
                    QUEUE[tail + 1] = z;
                    NEW[z] = tail + 1;
                    QUEUE[at] = moved;
                    NEW[moved] = at;
                    ++tail;
                    LTp[z] = -LTp[z];
                }
            }
            ++pieces;
            piece_size[pieces] = tail - first + 1;
            piece_start[pieces] = first;
        }
        // Without disagreeing nodes there is no piece, and the sort would report an error for an
        // empty list.
        if (pieces > 0) {
            std::int32_t error = 0;
            GPSKCQ(pieces, piece_size, piece_start, &error);
            if (error != 0) {
                std::printf("error:%d from GPSKCQ\n", error);
                std::fflush(stdout);
                *ERROR = 202;
                return;
            }
        }
        std::fill(width + 1, width + 1 + depth, 0);
        std::fill(count + 1, count + 1 + depth, 0);
        // The agreeing nodes fix the initial level widths, against which the first piece is
        // weighed.
        for (std::int32_t k = m + 1; k <= c; ++k)
            ++width[LVp[QUEUE[k]]];
        for (std::int32_t p = 1; p <= pieces; ++p) {
            const std::int32_t first = piece_start[p], last = first + piece_size[p] - 1;
            std::int32_t widest[2] = {0, 0};
            // Tries the piece with the levels from v (side 0) and from u (side 1). LTp is negative
            // by now, hence the plus sign: with depth 5 and LTp = -2 the level is 4.
            for (int side = 0; side < 2; ++side) {
                for (std::int32_t k = first; k <= last; ++k) {
                    const std::int32_t x = QUEUE[k];
                    ++count[side == 0 ? LVp[x] : depth + 1 + LTp[x]];
                }
                // The first visit to a level sees its full count and then clears it. Later visits
                // see the width alone, which cannot raise the maximum, so count is zero again for
                // the next side.
                for (std::int32_t k = first; k <= last; ++k) {
                    const std::int32_t x = QUEUE[k];
                    const std::int32_t level = side == 0 ? LVp[x] : depth + 1 + LTp[x];
                    widest[side] = std::max(widest[side], width[level] + count[level]);
                    count[level] = 0;
                }
            }
            // If both ends give the same widest level, the end whose own structure is narrower
            // decides, and v wins a further tie.
            const bool by_first = widest[0] < widest[1] || (widest[0] == widest[1] && sv.width <= su.width);
            for (std::int32_t k = first; k <= last; ++k) {
                const std::int32_t x = QUEUE[k];
                const std::int32_t level = by_first ? LVp[x] : depth + 1 + LTp[x];
                // LVp turns into the combined level array; the agreeing nodes already hold their
                // final level. The widths grow with each placed piece, so the order of the pieces
                // affects the outcome.
                LVp[x] = level;
                ++width[level];
            }
        }
        // NEW goes back to "unnumbered", and LTp is emptied because the numbering reuses it as
        // INV.
        for (std::int32_t k = 1; k <= c; ++k) {
            NEW[QUEUE[k]] = 0;
            LTp[QUEUE[k]] = 0;
        }

        // 3. numbering level by level from the endpoint of smaller degree
        std::int32_t root = v;
        // v is at level 1 and u at level depth. Starting from u therefore needs the levels
        // mirrored, so that the root is in level 1: with depth 5, level 5 becomes 1 and level 2
        // becomes 4.
        if (DEGREE[u] < DEGREE[v]) {
            root = u;
            for (std::int32_t k = 1; k <= c; ++k)
                LVp[QUEUE[k]] = depth + 1 - LVp[QUEUE[k]];
        }
        const std::int64_t need3 = 4 * n + depth + 1;
        if (need3 > WRKLEN) {
            *SPACE = static_cast<std::int32_t>(std::min<std::int64_t>(need3, INT32_MAX));
            *ERROR = 102;
            return;
        }
        // QUEUE by level: level L at QUEUE[level_start[L] .. level_start[L + 1] - 1],
        // each level by increasing degree
        std::int32_t *level_start = EXTRA;
        // Counts are stored one slot higher so that the running sum turns them into starts. Level
        // sizes 1, 3, 2 give the starts 1, 2, 5 and the end mark 7.
        std::fill(level_start + 1, level_start + 2 + depth, 0);
        for (std::int32_t k = 1; k <= c; ++k)
            ++level_start[LVp[QUEUE[k]] + 1];
        level_start[1] = 1;
        for (std::int32_t L = 2; L <= depth + 1; ++L)
            level_start[L] += level_start[L - 1];
        std::int32_t *INV = LTp;   // by local number; cleared again below
        for (std::int32_t k = 1; k <= c; ++k) {
            const std::int32_t x = QUEUE[k];
            // Each placement advances its level's start, so afterwards entry L holds the start of
            // level L + 1; the next loop shifts the entries back by one.
            INV[level_start[LVp[x]]++] = x;
        }
        for (std::int32_t L = depth + 1; L >= 2; --L)
            level_start[L] = level_start[L - 1];
        level_start[1] = 1;
        for (std::int32_t k = 1; k <= c; ++k) {
            QUEUE[k] = INV[k];
            INV[k] = 0;
        }
        // With connections listed from both sides no level is empty here: the nodes on a shortest
        // path between the endpoints agree and occupy one level each.
        for (std::int32_t L = 1; L <= depth; ++L)
            if (!sort_by_degree(level_start[L + 1] - level_start[L], QUEUE + level_start[L] - 1, DEGREE, ERROR))
                return;

        const std::int32_t base = numbered;
        // done counts the numbered nodes of this component. INV[1 .. done] lists them in number
        // order, and a node's final number is base plus its position.
        std::int32_t done = 1;
        NEW[root] = base + 1;
        INV[1] = root;
        std::int32_t level_first = 1;
        for (std::int32_t L = 1; L <= depth; ++L) {
            std::int32_t scan = level_start[L];
            std::int32_t p = level_first;
            for (;;) {
                // done grows during this loop, so nodes numbered here are themselves scanned for
                // neighbours in the same level.
                while (p <= done)
                    if (!number_neighbours(INV[p++], L, DEGREE, RSTART, CONNEC, NEW, LVp, INV, done, base, ERROR))
                        return;
                // The level is sorted by degree, so the first unnumbered entry has the smallest
                // degree. Numbers are not withdrawn, so scan need not go back.
                while (scan < level_start[L + 1] && NEW[QUEUE[scan]] != 0)
                    ++scan;
                if (scan == level_start[L + 1])
                    break;
                NEW[QUEUE[scan]] = base + ++done;
                INV[done] = QUEUE[scan];
            }
            if (L < depth) {
                // The end is fixed beforehand because the calls append nodes of the next level
                // behind it. If they append none, the next level starts from its node of smallest
                // degree.
                const std::int32_t level_last = done;
                for (std::int32_t q = level_first; q <= level_last; ++q)
                    if (!number_neighbours(INV[q], L + 1, DEGREE, RSTART, CONNEC, NEW, LVp, INV, done, base, ERROR))
                        return;
                level_first = level_last + 1;
            }
        }
        for (std::int32_t k = 1; k <= c; ++k) {
            INV[k] = 0;
            LVp[QUEUE[k]] = 0;   // both level arrays are clear outside the component at hand
        }
        if (done != c) {
            *ERROR = 4;
            return;
        }
        numbered += c;
    }
    *SPACE = static_cast<std::int32_t>(std::min<std::int64_t>(space, INT32_MAX));

    // one number per node
    std::int32_t *seen = QUEUE;
    std::fill(seen + 1, seen + 1 + n, 0);
    for (std::int32_t i = 1; i <= N; ++i) {
        const std::int32_t x = NEW[i];
        if (x < 1 || x > N || seen[x] != 0) {
            *ERROR = 4;
            return;
        }
        seen[x] = 1;
    }

    // the numbering or its reverse by profile, against the entry numbering
    std::int64_t entry_band = 0, entry_profile = 0, profile = 0, reverse_profile = 0, band = 0;
    for (std::int32_t i = 1; i <= N; ++i) {
        std::int64_t lo = NEW[i], hi = NEW[i], elo = PERMUT[i], ehi = PERMUT[i];
        for (std::int64_t p = RSTART[i]; p < RSTART[i] + DEGREE[i]; ++p) {
            const std::int32_t j = CONNEC[p];
            lo = std::min<std::int64_t>(lo, NEW[j]);
            hi = std::max<std::int64_t>(hi, NEW[j]);
            elo = std::min<std::int64_t>(elo, PERMUT[j]);
            ehi = std::max<std::int64_t>(ehi, PERMUT[j]);
        }
        band = std::max(band, hi - NEW[i]);
        profile += NEW[i] - lo;
        // Reversing turns the largest neighbour into the smallest, so hi - NEW[i] is the node's
        // share of the reversed profile. If node 1 is joined to 2 and 3, the forward sum is 0 + 1
        // + 2 = 3 and the reversed one 2 + 0 + 0 = 2.
        reverse_profile += hi - NEW[i];
        entry_band = std::max(entry_band, ehi - PERMUT[i]);
        entry_profile += PERMUT[i] - elo;
    }
    // Bandwidth alone decides here: at equal bandwidth the new numbering is taken even if its
    // profile is larger.
    if (entry_band < band) {
        *BANDWD = static_cast<std::int32_t>(entry_band);
        *PROFIL = entry_profile;
        return;
    }
    // Both directions have the same bandwidth when connections are listed from both sides, so the
    // profile can choose; a tie keeps the forward one.
    const bool reverse = reverse_profile < profile;
    for (std::int32_t i = 1; i <= N; ++i)
        PERMUT[i] = reverse ? N + 1 - NEW[i] : NEW[i];
    *BANDWD = static_cast<std::int32_t>(band);
    *PROFIL = reverse ? reverse_profile : profile;
}

int renumber_gps(const char *job)
{
    print_message("\nBandbreitenoptimierung:\n");
    std::int32_t n = 0, n_all = 0, highest = 0;
    std::vector<std::int32_t> node_list, degrees;
    std::vector<std::vector<std::int32_t>> neighbours;
    build_node_graph(job, n, n_all, highest, node_list, degrees, neighbours);
    // only auxiliary groups: no graph to renumber
    if (n < 1)
        stop_with_error("no nodes for renumbering");

    std::vector<std::int64_t> rstart(static_cast<std::size_t>(n) + 2, 0);
    // Rows start at 1, and rstart[n + 1] is one past the last connection. Degrees 2, 1, 1 give 1,
    // 3, 4, 5, so connec needs five slots, with slot 0 unused.
    rstart[1] = 1;
    for (std::int32_t i = 1; i <= n; ++i)
        rstart[static_cast<std::size_t>(i) + 1] = rstart[static_cast<std::size_t>(i)] + degrees[static_cast<std::size_t>(i)];
    std::vector<std::int32_t> connec(static_cast<std::size_t>(rstart[static_cast<std::size_t>(n) + 1]), 0);
    for (std::int32_t i = 1; i <= n; ++i) {
        std::vector<std::int32_t> &list = neighbours[static_cast<std::size_t>(i)];
        std::copy(list.begin(), list.end(), connec.begin() + rstart[static_cast<std::size_t>(i)]);
        // Swapping with an empty vector releases each list once it is copied, which limits how
        // much of the graph is held twice.
        std::vector<std::int32_t>().swap(list);
    }
    std::vector<std::vector<std::int32_t>>().swap(neighbours);
    std::vector<std::int32_t> permut = identity_index_vector(n);
    // Formed in 64 bits and capped, because WRKLEN is a 32-bit argument; the vector gets one more
    // entry for the unused index 0.
    const std::int32_t wrklen = static_cast<std::int32_t>(std::min<std::int64_t>(6LL * n + 3, INT32_MAX));
    std::vector<std::int32_t> work(static_cast<std::size_t>(wrklen) + 1, 0);
    std::int32_t bandwidth = 0, error = 0, space = 0;
    std::int64_t profile = 0;
    GPSKCA(n, degrees.data(), rstart.data(), connec.data(), false, wrklen, permut.data(), work.data(), &bandwidth,
           &profile, &error, &space);
    if (error != 0) {
        char text[80];
        std::snprintf(text, sizeof text, "Optimization not possible, error code: %d", error);
        stop_with_error(text);
    }
    char text[120];
    std::snprintf(text, sizeof text, "Profile/Bandwidth after optimization (node level): %lld / %d\n",
                  static_cast<long long>(profile), bandwidth);
    print_message(text);

    // Indexed by the original node number, while permut is indexed by position in node_list; this
    // loop translates between them.
    std::vector<std::int32_t> rem(static_cast<std::size_t>(highest) + 1, 0);
    for (std::int32_t k = 1; k <= n; ++k)
        rem[static_cast<std::size_t>(node_list[static_cast<std::size_t>(k)])] = permut[static_cast<std::size_t>(k)];
    // k is above n here, so these numbers follow the optimized ones without colliding.
    for (std::int32_t k = n + 1; k <= n_all; ++k)
        rem[static_cast<std::size_t>(node_list[static_cast<std::size_t>(k)])] = k;
    write_renumbered_nodes(job, rem, highest, run_context.data_version);
    return 0;
}

void renumber_matrix_gps(const CompactMatrix &a)
{
    std::printf("optimizing\n");
    std::fflush(stdout);
    const std::int32_t n = a.n;
    std::vector<std::int32_t> degree(static_cast<std::size_t>(n) + 1, 0);
    std::vector<std::int64_t> rstart(static_cast<std::size_t>(n) + 2, 0);
    rstart[1] = 1;
    for (std::int32_t i = 1; i <= n; ++i) {
        // The copy below leaves out the first entry of the row, hence the minus one. A column
        // length of 2 and a row length of 4 give 5 connections.
        degree[static_cast<std::size_t>(i)] =
            a.col_len[static_cast<std::size_t>(i)] + a.row_len[static_cast<std::size_t>(i)] - 1;
        rstart[static_cast<std::size_t>(i) + 1] = rstart[static_cast<std::size_t>(i)] + degree[static_cast<std::size_t>(i)];
    }
    std::vector<std::int32_t> connec(static_cast<std::size_t>(rstart[static_cast<std::size_t>(n) + 1]), 0);
    for (std::int32_t i = 1; i <= n; ++i) {
        auto at = connec.begin() + rstart[static_cast<std::size_t>(i)];
        const std::int32_t *above = a.col_rows[static_cast<std::size_t>(i)];
        // The returned iterator marks where the column part ends, and the row part continues from
        // there.
        at = std::copy(above, above + a.col_len[static_cast<std::size_t>(i)], at);
        const std::int32_t *cols = a.row_cols[static_cast<std::size_t>(i)];
        std::copy(cols + 1, cols + a.row_len[static_cast<std::size_t>(i)], at);
    }
    std::vector<std::int32_t> permut = identity_index_vector(n);
    const std::int32_t wrklen = static_cast<std::int32_t>(std::min<std::int64_t>(6LL * n + 3, INT32_MAX));
    std::vector<std::int32_t> work(static_cast<std::size_t>(wrklen) + 1, 0);
    std::int32_t bandwidth = 0, error = 0, space = 0;
    std::int64_t profile = 0;
    GPSKCA(n, degree.data(), rstart.data(), connec.data(), false, wrklen, permut.data(), work.data(), &bandwidth,
           &profile, &error, &space);
    // An error is printed as a result and does not stop the run; bandwidth and profile are then 0.
    std::printf("Bandw:%d\nProfile:%lld\nError:%d\n", bandwidth, static_cast<long long>(profile), error);
    std::fflush(stdout);
    // the diagnostic waits like the end of a run: not with "-nw", not
    // without a console, and the end of the input ends the wait
    if (solver_options.wait_for_enter && run_context.console_out && run_context.console_in)
        platform_read_one_character(run_context.console_in);
}
