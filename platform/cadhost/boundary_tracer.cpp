// platform/cadhost/boundary_tracer.cpp — the outline tracer of "_BOUNDARY".
//
// 1. The entities become pieces: lines, and arcs running counter-clockwise
//    from a start angle by a sweep (a CIRCLE a whole turn from its lowest
//    point).
// 2. Every pair of pieces is cut where they cross, touch or overlap: the
//    computed crossings, and the end points of one lying on the other.
// 3. The ends of the cut pieces within the tolerance of each other become
//    one node, placed at a given point when one is there (a LINE end or a
//    polyline vertex), else at an arc's end, else at a computed crossing.
//    Pieces drawn twice between the same nodes are kept once.
// 4. Pieces on no cycle (bridges, dangling ends) are dropped.
// 5. The faces of the plane graph are traced with each face on the left of
//    its half-edges: at a node the walk leaves along the half-edge next
//    clockwise from the one it came back on, ordered by tangent direction
//    and, for equal directions, by curvature.  Bounded faces run
//    counter-clockwise (positive area); each group's outer face clockwise.
// 6. The outline is the bounded face of least area whose winding number
//    about the point is not 0; the islands are the other groups with a node
//    inside it.
#include "platform/cadhost/boundary_tracer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "platform/cadhost/geometry.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kAngleTie = 1e-9;   // radians: tangents closer than this leave a node in one direction

struct Piece {
    bool arc = false;
    bool full = false;    // a whole circle
    HostPoint a, b;       // line: its ends; arc: its start and end points
    HostPoint c;          // arc: centre
    double r = 0.0, start = 0.0, sweep = 0.0;
    int priority_a = 0, priority_b = 0;   // how exact an end is: 2 given, 1 on an arc, 0 computed

    double length() const { return arc ? r * sweep : std::hypot(b.x - a.x, b.y - a.y); }
};

HostPoint flat(const HostPoint &p)
{
    return {p.x, p.y, 0.0};
}

double dist(const HostPoint &p, const HostPoint &q)
{
    return std::hypot(q.x - p.x, q.y - p.y);
}

double cross(const HostPoint &o, const HostPoint &p, const HostPoint &q)
{
    return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
}

double angle_0_2pi(double a)
{
    a = std::fmod(a, kTwoPi);
    if (a < 0.0)
        a += kTwoPi;
    if (a >= kTwoPi - kAngleTie)
        a = 0.0;
    return a;
}

HostPoint on_circle(const HostPoint &c, double r, double angle)
{
    return {c.x + r * std::cos(angle), c.y + r * std::sin(angle), 0.0};
}

// The point at arc length s from the piece's start.
HostPoint point_at(const Piece &p, double s)
{
    if (p.arc)
        return on_circle(p.c, p.r, p.start + s / p.r);
    const double t = s / p.length();
    return {p.a.x + t * (p.b.x - p.a.x), p.a.y + t * (p.b.y - p.a.y), 0.0};
}

// The arc length s at which q lies on the piece; false when q is farther
// than tol from it.
bool locate(const Piece &p, const HostPoint &q, double tol, double &s)
{
    if (!p.arc) {
        const double len = p.length();
        const double dx = p.b.x - p.a.x, dy = p.b.y - p.a.y;
        s = ((q.x - p.a.x) * dx + (q.y - p.a.y) * dy) / len;
        if (s < -tol || s > len + tol)
            return false;
        s = std::clamp(s, 0.0, len);
        return dist(q, point_at(p, s)) <= tol;
    }
    if (std::fabs(dist(q, p.c) - p.r) > tol)
        return false;
    s = angle_0_2pi(std::atan2(q.y - p.c.y, q.x - p.c.x) - p.start) * p.r;
    if (p.full)
        return true;
    const double len = p.length();
    if (s <= len + tol) {
        s = std::min(s, len);
        return true;
    }
    if (kTwoPi * p.r - s <= tol) {
        s = 0.0;
        return true;
    }
    return false;
}

// Where the lines and circles carrying p and q meet (tangent contacts once).
void carrier_crossings(const Piece &p, const Piece &q, double tol, std::vector<HostPoint> &out)
{
    if (!p.arc && !q.arc) {
        const double d1x = p.b.x - p.a.x, d1y = p.b.y - p.a.y, d2x = q.b.x - q.a.x, d2y = q.b.y - q.a.y;
        const double denom = d1x * d2y - d1y * d2x;
        if (std::fabs(denom) <= 1e-12 * p.length() * q.length())
            return;   // parallel: overlaps come from the end points
        const double t = ((q.a.x - p.a.x) * d2y - (q.a.y - p.a.y) * d2x) / denom;
        out.push_back({p.a.x + t * d1x, p.a.y + t * d1y, 0.0});
        return;
    }
    if (p.arc && q.arc) {
        const double d = dist(p.c, q.c);
        if (d <= tol)
            return;   // concentric: overlaps come from the end points
        if (d > p.r + q.r + tol || d < std::fabs(p.r - q.r) - tol)
            return;
        const double ux = (q.c.x - p.c.x) / d, uy = (q.c.y - p.c.y) / d;
        if (std::fabs(d - (p.r + q.r)) <= tol || std::fabs(d - std::fabs(p.r - q.r)) <= tol) {
            const double along = std::fabs(d - (p.r + q.r)) <= tol || p.r >= q.r ? p.r : -p.r;
            out.push_back({p.c.x + along * ux, p.c.y + along * uy, 0.0});
            return;
        }
        const double a = (d * d + p.r * p.r - q.r * q.r) / (2.0 * d);
        const double h = std::sqrt(std::max(0.0, p.r * p.r - a * a));
        out.push_back({p.c.x + a * ux - h * uy, p.c.y + a * uy + h * ux, 0.0});
        out.push_back({p.c.x + a * ux + h * uy, p.c.y + a * uy - h * ux, 0.0});
        return;
    }
    const Piece &line = p.arc ? q : p;
    const Piece &arc = p.arc ? p : q;
    const double len = line.length();
    const double ux = (line.b.x - line.a.x) / len, uy = (line.b.y - line.a.y) / len;
    const double t = (arc.c.x - line.a.x) * ux + (arc.c.y - line.a.y) * uy;
    const HostPoint foot{line.a.x + t * ux, line.a.y + t * uy, 0.0};
    const double h = dist(foot, arc.c);
    if (h > arc.r + tol)
        return;
    if (std::fabs(h - arc.r) <= tol) {
        out.push_back(foot);
        return;
    }
    const double w = std::sqrt(arc.r * arc.r - h * h);
    out.push_back({foot.x - w * ux, foot.y - w * uy, 0.0});
    out.push_back({foot.x + w * ux, foot.y + w * uy, 0.0});
}

// The piece between arc lengths s0 < s1 of p.
Piece sub_piece(const Piece &p, double s0, double s1)
{
    Piece q = p;
    q.full = false;
    const double len = p.length();
    const bool first = !p.full && s0 == 0.0, last = !p.full && s1 == len;
    if (p.arc) {
        q.start = p.start + s0 / p.r;
        q.sweep = (s1 - s0) / p.r;
    }
    q.a = first ? p.a : point_at(p, s0);
    q.b = last ? p.b : point_at(p, s1);
    q.priority_a = first ? p.priority_a : 0;
    q.priority_b = last ? p.priority_b : 0;
    return q;
}

// Sorted cut positions of a piece, each at least tol from the next.
std::vector<double> merged(std::vector<double> s, double tol)
{
    std::sort(s.begin(), s.end());
    std::vector<double> out;
    for (double v : s)
        if (out.empty() || v - out.back() > tol)
            out.push_back(v);
    return out;
}

// Cuts p at the positions into the pieces between them.
void cut(const Piece &p, const std::vector<double> &cuts, double tol, std::vector<Piece> &out)
{
    const double len = p.length();
    if (!p.full) {
        std::vector<double> s = {0.0, len};
        for (double v : cuts)
            if (v > tol && v < len - tol)
                s.push_back(v);
        s = merged(s, tol);
        s.back() = len;
        for (std::size_t k = 0; k + 1 < s.size(); ++k)
            out.push_back(sub_piece(p, s[k], s[k + 1]));
        return;
    }
    // A circle: cut cyclically, into two halves at least.
    std::vector<double> s;
    for (double v : cuts)
        s.push_back(len - v <= tol ? 0.0 : v);
    s = merged(s, tol);
    if (s.empty())
        s = {0.0, len / 2.0};
    else if (s.size() == 1)
        s = merged({s[0], std::fmod(s[0] + len / 2.0, len)}, tol);
    for (std::size_t k = 0; k < s.size(); ++k)
        out.push_back(sub_piece(p, s[k], k + 1 < s.size() ? s[k + 1] : s[0] + len));
}

// -- the pieces of the entities --

double real_of(const DataList &l, int code)
{
    const DataItem *d = find_data(l, code);
    return d && d->kind == ValueKind::Real ? d->real : 0.0;
}

HostPoint point_of(const DataList &l, int code)
{
    const DataItem *d = find_data(l, code);
    return d ? flat(d->point) : HostPoint{};
}

Piece line_piece(const HostPoint &a, const HostPoint &b)
{
    Piece p;
    p.a = flat(a);
    p.b = flat(b);
    p.priority_a = p.priority_b = 2;
    return p;
}

Piece arc_piece(const HostPoint &c, double r, double start, double sweep)
{
    Piece p;
    p.arc = true;
    p.c = flat(c);
    p.r = r;
    p.start = start;
    p.sweep = sweep;
    p.a = on_circle(p.c, r, start);
    p.b = on_circle(p.c, r, start + sweep);
    p.priority_a = p.priority_b = 1;
    return p;
}

void add_entity_pieces(const HostEntity &e, std::vector<Piece> &out)
{
    const DataList &l = e.data;
    if (e.type == L"LINE") {
        out.push_back(line_piece(point_of(l, 10), point_of(l, 11)));
    } else if (e.type == L"CIRCLE") {
        Piece p = arc_piece(point_of(l, 10), real_of(l, 40), -kPi / 2.0, kTwoPi);
        p.full = true;
        out.push_back(p);
    } else if (e.type == L"ARC") {
        const double start = real_of(l, 50);
        double sweep = std::fmod(real_of(l, 51) - start, kTwoPi);
        if (sweep <= 0.0)
            sweep += kTwoPi;
        out.push_back(arc_piece(point_of(l, 10), real_of(l, 40), start, sweep));
    } else if (e.type == L"LWPOLYLINE") {
        std::vector<HostPoint> v;
        std::vector<double> bulge;
        for (const DataItem &d : l) {
            if (d.code == 10) {
                v.push_back(flat(d.point));
                bulge.push_back(0.0);
            } else if (d.code == 42 && !bulge.empty()) {
                bulge.back() = d.real;
            }
        }
        const DataItem *flags = find_data(l, 70);
        const bool closed = flags && (flags->integer & 1);
        const std::size_t n = v.size();
        const std::size_t segments = closed ? n : (n == 0 ? 0 : n - 1);
        for (std::size_t k = 0; k < segments; ++k) {
            const HostPoint &a = v[k], &b = v[(k + 1) % n];
            if (a.x == b.x && a.y == b.y)
                continue;
            if (bulge[k] == 0.0) {
                out.push_back(line_piece(a, b));
                continue;
            }
            const ArcPiece arc = bulge_arc(a, b, bulge[k]);
            Piece p = arc_piece(arc.centre, arc.radius, arc.start, arc.sweep);
            // The arc runs counter-clockwise from a for a positive bulge,
            // from b for a negative one; its ends are the given vertices.
            p.a = bulge[k] > 0.0 ? a : b;
            p.b = bulge[k] > 0.0 ? b : a;
            p.priority_a = p.priority_b = 2;
            out.push_back(p);
        }
    }
}

// -- the plane graph --

struct Edge {
    int u = 0, v = 0;   // nodes of the piece's start and end
    Piece piece;
};

struct HalfEdge {
    double angle = 0.0;       // tangent direction leaving the origin
    double curvature = 0.0;   // positive: turning left
};

int find_root(std::vector<int> &parent, int i)
{
    while (parent[static_cast<std::size_t>(i)] != i) {
        parent[static_cast<std::size_t>(i)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])];
        i = parent[static_cast<std::size_t>(i)];
    }
    return i;
}

void unite(std::vector<int> &parent, int i, int j)
{
    i = find_root(parent, i);
    j = find_root(parent, j);
    if (i != j)
        parent[static_cast<std::size_t>(std::max(i, j))] = std::min(i, j);
}

bool same_piece(const Edge &e, const Edge &f, double tol)
{
    if (e.piece.arc != f.piece.arc)
        return false;
    if (!e.piece.arc)
        return true;
    return dist(e.piece.c, f.piece.c) <= tol && std::fabs(e.piece.r - f.piece.r) <= tol &&
           dist(point_at(e.piece, e.piece.length() / 2.0), point_at(f.piece, f.piece.length() / 2.0)) <= tol;
}

// Marks the bridges of the graph (edges on no cycle).
std::vector<char> bridges(int nodes, const std::vector<Edge> &edges)
{
    std::vector<std::vector<std::pair<int, int>>> adj(static_cast<std::size_t>(nodes));
    for (std::size_t e = 0; e < edges.size(); ++e) {
        adj[static_cast<std::size_t>(edges[e].u)].push_back({static_cast<int>(e), edges[e].v});
        adj[static_cast<std::size_t>(edges[e].v)].push_back({static_cast<int>(e), edges[e].u});
    }
    std::vector<int> disc(static_cast<std::size_t>(nodes), -1), low(static_cast<std::size_t>(nodes), 0);
    std::vector<char> bridge(edges.size(), 0);
    struct Frame {
        int node, parent_edge;
        std::size_t next;
    };
    std::vector<Frame> stack;
    int timer = 0;
    for (int s = 0; s < nodes; ++s) {
        if (disc[static_cast<std::size_t>(s)] != -1)
            continue;
        disc[static_cast<std::size_t>(s)] = low[static_cast<std::size_t>(s)] = timer++;
        stack.push_back({s, -1, 0});
        while (!stack.empty()) {
            Frame &f = stack.back();
            const auto node = static_cast<std::size_t>(f.node);
            if (f.next < adj[node].size()) {
                const auto [e, w] = adj[node][f.next++];
                if (e == f.parent_edge)
                    continue;
                const auto wi = static_cast<std::size_t>(w);
                if (disc[wi] == -1) {
                    disc[wi] = low[wi] = timer++;
                    stack.push_back({w, e, 0});
                } else {
                    low[node] = std::min(low[node], disc[wi]);
                }
                continue;
            }
            const Frame done = f;
            stack.pop_back();
            if (!stack.empty()) {
                const auto p = static_cast<std::size_t>(stack.back().node);
                const auto d = static_cast<std::size_t>(done.node);
                low[p] = std::min(low[p], low[d]);
                if (low[d] > disc[p])
                    bridge[static_cast<std::size_t>(done.parent_edge)] = 1;
            }
        }
    }
    return bridge;
}

struct Graph {
    std::vector<HostPoint> nodes;
    std::vector<Edge> edges;   // kept ones only

    int origin(int h) const
    {
        const Edge &e = edges[static_cast<std::size_t>(h / 2)];
        return h % 2 == 0 ? e.u : e.v;
    }
    int target(int h) const { return origin(h ^ 1); }
};

// The angle subtended at x by half-edge h.
double subtended(const Graph &g, int h, const HostPoint &x)
{
    const HostPoint &p = g.nodes[static_cast<std::size_t>(g.origin(h))];
    const HostPoint &q = g.nodes[static_cast<std::size_t>(g.target(h))];
    double a = std::atan2(cross(x, p, q), (p.x - x.x) * (q.x - x.x) + (p.y - x.y) * (q.y - x.y));
    const Piece &piece = g.edges[static_cast<std::size_t>(h / 2)].piece;
    if (piece.arc && dist(x, piece.c) < piece.r) {
        // Seen from inside its circle an arc turns one way only.
        const bool ccw = h % 2 == 0;
        if (ccw && a < 0.0)
            a += kTwoPi;
        else if (!ccw && a > 0.0)
            a -= kTwoPi;
    }
    return a;
}

long winding(const Graph &g, const std::vector<int> &face, const HostPoint &x)
{
    double sum = 0.0;
    for (int h : face)
        sum += subtended(g, h, x);
    return std::lround(sum / kTwoPi);
}

double signed_area(const Graph &g, const std::vector<int> &face, const HostPoint &ref)
{
    double area = 0.0;
    for (int h : face) {
        area += 0.5 * cross(ref, g.nodes[static_cast<std::size_t>(g.origin(h))],
                            g.nodes[static_cast<std::size_t>(g.target(h))]);
        const Piece &piece = g.edges[static_cast<std::size_t>(h / 2)].piece;
        if (piece.arc) {
            const double segment = 0.5 * piece.r * piece.r * (piece.sweep - std::sin(piece.sweep));
            area += h % 2 == 0 ? segment : -segment;
        }
    }
    return area;
}

double bulge_of(const Graph &g, int h)
{
    const Piece &piece = g.edges[static_cast<std::size_t>(h / 2)].piece;
    if (!piece.arc)
        return 0.0;
    const double b = std::tan(piece.sweep / 4.0);
    return h % 2 == 0 ? b : -b;
}

// The vertices of a face walk (reversed for an island's outer walk), from
// its lowest-y, then lowest-x vertex.
TracedOutline outline_of(const Graph &g, const std::vector<int> &face, bool reversed, double tol)
{
    TracedOutline out;
    if (!reversed) {
        for (int h : face)
            out.push_back({g.nodes[static_cast<std::size_t>(g.origin(h))], bulge_of(g, h)});
    } else {
        for (auto it = face.rbegin(); it != face.rend(); ++it)
            out.push_back({g.nodes[static_cast<std::size_t>(g.target(*it))], -bulge_of(g, *it)});
    }
    std::size_t first = 0;
    for (std::size_t k = 1; k < out.size(); ++k) {
        const HostPoint &p = out[k].point, &best = out[first].point;
        if (p.y < best.y - tol || (std::fabs(p.y - best.y) <= tol && p.x < best.x))
            first = k;
    }
    std::rotate(out.begin(), out.begin() + static_cast<long>(first), out.end());
    return out;
}

} // namespace

std::vector<TracedOutline> trace_boundary(const std::vector<const HostEntity *> &entities, const HostPoint &point_in)
{
    const HostPoint x = flat(point_in);
    // -- 1: pieces, and the tolerance from their size --
    std::vector<Piece> pieces;
    for (const HostEntity *e : entities)
        add_entity_pieces(*e, pieces);
    double scale = 1.0;
    for (const Piece &p : pieces) {
        for (double v : {p.a.x, p.a.y, p.b.x, p.b.y})
            scale = std::max(scale, std::fabs(v));
        if (p.arc)
            scale = std::max({scale, std::fabs(p.c.x) + p.r, std::fabs(p.c.y) + p.r});
    }
    const double tol = 1e-9 * scale;
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(), [&](const Piece &p) { return p.length() <= tol; }),
                 pieces.end());

    // -- 2: cut positions of every pair --
    std::vector<std::vector<double>> cuts(pieces.size());
    std::vector<HostPoint> candidates;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        for (std::size_t j = i + 1; j < pieces.size(); ++j) {
            const Piece &p = pieces[i], &q = pieces[j];
            candidates.clear();
            for (const Piece *r : {&p, &q})
                if (!r->full) {
                    candidates.push_back(r->a);
                    candidates.push_back(r->b);
                }
            carrier_crossings(p, q, tol, candidates);
            for (const HostPoint &c : candidates) {
                double sp = 0.0, sq = 0.0;
                if (locate(p, c, tol, sp) && locate(q, c, tol, sq)) {
                    cuts[i].push_back(sp);
                    cuts[j].push_back(sq);
                }
            }
        }
    }
    std::vector<Piece> cut_pieces;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        cut(pieces[i], cuts[i], tol, cut_pieces);

    // -- 3: nodes from the ends, and each piece once --
    struct End {
        HostPoint at;
        int priority;
    };
    std::vector<End> ends;
    for (const Piece &p : cut_pieces) {
        ends.push_back({p.a, p.priority_a});
        ends.push_back({p.b, p.priority_b});
    }
    std::vector<int> order(ends.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int i, int j) {
        return ends[static_cast<std::size_t>(i)].at.x < ends[static_cast<std::size_t>(j)].at.x;
    });
    std::vector<int> parent(ends.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const HostPoint &p = ends[static_cast<std::size_t>(order[i])].at;
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            const HostPoint &q = ends[static_cast<std::size_t>(order[j])].at;
            if (q.x - p.x > tol)
                break;
            if (dist(p, q) <= tol)
                unite(parent, order[i], order[j]);
        }
    }
    Graph g;
    std::vector<int> node_of_root(ends.size(), -1), node_priority;
    std::vector<int> node_of_end(ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const auto root = static_cast<std::size_t>(find_root(parent, static_cast<int>(i)));
        if (node_of_root[root] < 0) {
            node_of_root[root] = static_cast<int>(g.nodes.size());
            g.nodes.push_back(ends[i].at);
            node_priority.push_back(ends[i].priority);
        }
        const int n = node_of_root[root];
        if (ends[i].priority > node_priority[static_cast<std::size_t>(n)]) {
            g.nodes[static_cast<std::size_t>(n)] = ends[i].at;
            node_priority[static_cast<std::size_t>(n)] = ends[i].priority;
        }
        node_of_end[i] = n;
    }
    std::vector<Edge> all;
    std::map<std::pair<int, int>, std::vector<std::size_t>> between;
    for (std::size_t k = 0; k < cut_pieces.size(); ++k) {
        Edge e{node_of_end[2 * k], node_of_end[2 * k + 1], cut_pieces[k]};
        if (e.u == e.v)
            continue;
        auto &same = between[{std::min(e.u, e.v), std::max(e.u, e.v)}];
        bool twice = false;
        for (std::size_t f : same)
            twice = twice || same_piece(e, all[f], tol);
        if (twice)
            continue;
        same.push_back(all.size());
        all.push_back(e);
    }

    // -- 4: pieces on cycles --
    const std::vector<char> bridge = bridges(static_cast<int>(g.nodes.size()), all);
    for (std::size_t e = 0; e < all.size(); ++e)
        if (!bridge[e])
            g.edges.push_back(all[e]);
    for (const Edge &e : g.edges) {
        double s = 0.0;
        if (locate(e.piece, x, tol, s))
            return {};   // a point on a piece lies in no area
    }

    // -- 5: faces --
    const int halves = static_cast<int>(2 * g.edges.size());
    std::vector<HalfEdge> half(static_cast<std::size_t>(halves));
    std::vector<std::vector<int>> leaving(g.nodes.size());
    for (int h = 0; h < halves; ++h) {
        const Piece &p = g.edges[static_cast<std::size_t>(h / 2)].piece;
        HalfEdge &he = half[static_cast<std::size_t>(h)];
        const bool forward = h % 2 == 0;
        if (!p.arc) {
            const HostPoint &from = g.nodes[static_cast<std::size_t>(g.origin(h))];
            const HostPoint &to = g.nodes[static_cast<std::size_t>(g.target(h))];
            he.angle = angle_0_2pi(std::atan2(to.y - from.y, to.x - from.x));
        } else if (forward) {
            he.angle = angle_0_2pi(p.start + kPi / 2.0);
            he.curvature = 1.0 / p.r;
        } else {
            he.angle = angle_0_2pi(p.start + p.sweep - kPi / 2.0);
            he.curvature = -1.0 / p.r;
        }
        leaving[static_cast<std::size_t>(g.origin(h))].push_back(h);
    }
    std::vector<int> slot(static_cast<std::size_t>(halves));
    for (std::vector<int> &out : leaving) {
        auto by_angle = [&](int i, int j) {
            const HalfEdge &a = half[static_cast<std::size_t>(i)], &b = half[static_cast<std::size_t>(j)];
            return a.angle < b.angle || (a.angle == b.angle && a.curvature < b.curvature);
        };
        std::sort(out.begin(), out.end(), by_angle);
        // Directions within the tie of each other: by curvature.
        for (std::size_t k = 0; k < out.size();) {
            std::size_t end = k + 1;
            while (end < out.size() && half[static_cast<std::size_t>(out[end])].angle -
                                               half[static_cast<std::size_t>(out[end - 1])].angle <
                                           kAngleTie)
                ++end;
            std::sort(out.begin() + static_cast<long>(k), out.begin() + static_cast<long>(end), [&](int i, int j) {
                return half[static_cast<std::size_t>(i)].curvature < half[static_cast<std::size_t>(j)].curvature;
            });
            k = end;
        }
        for (std::size_t k = 0; k < out.size(); ++k)
            slot[static_cast<std::size_t>(out[k])] = static_cast<int>(k);
    }
    auto next_of = [&](int h) {
        const std::vector<int> &out = leaving[static_cast<std::size_t>(g.target(h))];
        const std::size_t k = static_cast<std::size_t>(slot[static_cast<std::size_t>(h ^ 1)]);
        return out[(k + out.size() - 1) % out.size()];
    };
    std::vector<std::vector<int>> faces;
    std::vector<char> seen(static_cast<std::size_t>(halves), 0);
    for (int h = 0; h < halves; ++h) {
        if (seen[static_cast<std::size_t>(h)])
            continue;
        std::vector<int> face;
        for (int k = h; !seen[static_cast<std::size_t>(k)]; k = next_of(k)) {
            seen[static_cast<std::size_t>(k)] = 1;
            face.push_back(k);
        }
        faces.push_back(face);
    }
    std::vector<double> area(faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f)
        area[f] = signed_area(g, faces[f], x);

    // -- 6: the outline and its islands --
    const double least = tol * tol;
    long chosen = -1;
    for (std::size_t f = 0; f < faces.size(); ++f)
        if (area[f] > least && (chosen < 0 || area[f] < area[static_cast<std::size_t>(chosen)]) &&
            winding(g, faces[f], x) != 0)
            chosen = static_cast<long>(f);
    if (chosen < 0)
        return {};
    const std::vector<int> &outline = faces[static_cast<std::size_t>(chosen)];
    std::vector<TracedOutline> result = {outline_of(g, outline, false, tol)};

    std::vector<int> group(g.nodes.size());
    std::iota(group.begin(), group.end(), 0);
    for (const Edge &e : g.edges)
        unite(group, e.u, e.v);
    const int own = find_root(group, g.origin(outline.front()));
    // Per other group: its outer face (least area), and whether it lies inside.
    std::map<int, std::size_t> outer;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const int root = find_root(group, g.origin(faces[f].front()));
        if (root == own)
            continue;
        auto it = outer.find(root);
        if (it == outer.end() || area[f] < area[it->second])
            outer[root] = f;
    }
    for (const auto &[root, f] : outer) {
        const HostPoint &inside = g.nodes[static_cast<std::size_t>(g.origin(faces[f].front()))];
        if (winding(g, outline, inside) != 0)
            result.push_back(outline_of(g, faces[f], true, tol));
    }
    return result;
}
