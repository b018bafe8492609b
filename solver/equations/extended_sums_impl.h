// solver/equations/extended_sums_impl.h — the lane algorithm of the
// extended-precision dot products, written once over a vector type V of
// eight double lanes.  Included inside an anonymous namespace by each
// kernel translation unit, which supplies V for its instruction set:
//   V::zero(), V::load(p), V::load_tail(p, k) (k < 8 entries, zeros after),
//   V::load_rev(p) (lanes p[0], p[-1], ..., p[-7]),
//   V::load_rev_tail(p, k), add, sub, add_f and sub_f (the same results as
//   add and sub), mul, fms (x * y - p rounded once), and store(double[8]).
// Every path performs the same operations per lane, so every path gives the
// same bits.  No includes here: the including file provides <cstdint>.

// Exact split of one chunk of eight products into the lane sums s (value)
// and c (accumulated rounding errors): TwoProduct by FMA, TwoSum.
template <class V>
inline void lane_step(V &s, V &c, const V &x, const V &y)
{
    // add_f / sub_f give the bits of add / sub; the vector paths route them
    // through the multiply-add units, which the plain additions leave idle.
    const V p = V::mul(x, y);
    const V e = V::fms(x, y, p);
    const V s1 = V::add(s, p);
    const V z = V::sub_f(s1, s);
    const V err = V::add(V::sub(s, V::sub(s1, z)), V::sub_f(p, z));
    s = s1;
    c = V::add(c, V::add_f(err, e));
}

// a - (S + C) for the lane state, the lanes combined 0 .. 7 by TwoSum.
template <class V>
inline double lane_finish(double a, const V &s, const V &c)
{
    double sv[8], cv[8];
    s.store(sv);
    c.store(cv);
    double S = sv[0], C = cv[0];
    for (int l = 1; l < 8; ++l) {
        const double t = S + sv[l];
        const double z = t - S;
        const double e = (S - (t - z)) + (sv[l] - z);
        S = t;
        C = C + (e + cv[l]);
    }
    const double t = a - S;
    const double z = t - a;
    const double e = (a - (t - z)) + (-S - z);
    return t + (e - C);
}

// Continues a sum from term `from` (a multiple of 8) to term len.
template <class V>
inline void lane_run(V &s, V &c, const double *x, const double *y, std::int64_t from, std::int64_t len)
{
    std::int64_t t = from;
    for (; t + 8 <= len; t += 8)
        lane_step(s, c, V::load(x + t), V::load(y + t));
    if (t < len) {
        const int k = static_cast<int>(len - t);
        lane_step(s, c, V::load_tail(x + t, k), V::load_tail(y + t, k));
    }
}

template <class V>
inline void lane_run_rev(V &s, V &c, const double *x, const double *y, std::int64_t from, std::int64_t len)
{
    std::int64_t t = from;
    for (; t + 8 <= len; t += 8)
        lane_step(s, c, V::load(x + t), V::load_rev(y - t));
    if (t < len) {
        const int k = static_cast<int>(len - t);
        lane_step(s, c, V::load_tail(x + t, k), V::load_rev_tail(y - t, k));
    }
}

template <class V>
inline double t_xdot_sub(double a, const double *x, const double *y, std::int64_t len)
{
    V s = V::zero(), c = V::zero();
    lane_run(s, c, x, y, 0, len);
    return lane_finish(a, s, c);
}

template <class V>
inline double t_xdot_sub_reversed(double a, const double *x, const double *y, std::int64_t len)
{
    V s = V::zero(), c = V::zero();
    lane_run_rev(s, c, x, y, 0, len);
    return lane_finish(a, s, c);
}

// The length of the full chunks of eight terms that all `count` sums have.
inline std::int64_t common_chunks(const std::int64_t *len, int count)
{
    std::int64_t common = len[0];
    for (int q = 1; q < count; ++q)
        common = len[q] < common ? len[q] : common;
    return common > 0 ? (common / 8) * 8 : 0;
}

// Two sums sharing x: the tile whose four lane states fit the sixteen
// registers of a path that holds eight lanes in two halves.
template <class V>
inline void t_xdot_sub2(const double a[2], const double *x, const double *const y[2], const std::int64_t len[2],
                        double out[2])
{
    const std::int64_t common = common_chunks(len, 2);
    V s0 = V::zero(), c0 = V::zero(), s1 = V::zero(), c1 = V::zero();
    const double *y0 = y[0], *y1 = y[1];
    for (std::int64_t t = 0; t < common; t += 8) {
        __builtin_prefetch(x + t + 128);   // as in t_xdot_sub8
        const V xv = V::load(x + t);
        lane_step(s0, c0, xv, V::load(y0 + t));
        lane_step(s1, c1, xv, V::load(y1 + t));
    }
    lane_run(s0, c0, x, y0, common, len[0]);
    lane_run(s1, c1, x, y1, common, len[1]);
    out[0] = lane_finish(a[0], s0, c0);
    out[1] = lane_finish(a[1], s1, c1);
}

// Four sums at once over their common full chunks (x loaded once per chunk),
// then each sum alone to its own length: per lane the same steps as four
// single sums.
template <class V>
inline void t_xdot_sub4(const double a[4], const double *x, const double *const y[4], const std::int64_t len[4],
                        double out[4])
{
    const std::int64_t common = common_chunks(len, 4);
    V s0 = V::zero(), c0 = V::zero(), s1 = V::zero(), c1 = V::zero();
    V s2 = V::zero(), c2 = V::zero(), s3 = V::zero(), c3 = V::zero();
    const double *y0 = y[0], *y1 = y[1], *y2 = y[2], *y3 = y[3];
    for (std::int64_t t = 0; t < common; t += 8) {
        __builtin_prefetch(x + t + 128);   // as in t_xdot_sub8
        const V xv = V::load(x + t);
        lane_step(s0, c0, xv, V::load(y0 + t));
        lane_step(s1, c1, xv, V::load(y1 + t));
        lane_step(s2, c2, xv, V::load(y2 + t));
        lane_step(s3, c3, xv, V::load(y3 + t));
    }
    lane_run(s0, c0, x, y0, common, len[0]);
    lane_run(s1, c1, x, y1, common, len[1]);
    lane_run(s2, c2, x, y2, common, len[2]);
    lane_run(s3, c3, x, y3, common, len[3]);
    out[0] = lane_finish(a[0], s0, c0);
    out[1] = lane_finish(a[1], s1, c1);
    out[2] = lane_finish(a[2], s2, c2);
    out[3] = lane_finish(a[3], s3, c3);
}

// Eight sums sharing x: each x chunk serves eight sums, so that the
// multipliers of a column stream from memory once per eight columns.  The
// states are named one by one so that all sixteen stay in registers.
template <class V>
inline void t_xdot_sub8(const double a[8], const double *x, const double *const y[8], const std::int64_t len[8],
                        double out[8])
{
    const std::int64_t common = common_chunks(len, 8);
    V s0 = V::zero(), c0 = V::zero(), s1 = V::zero(), c1 = V::zero();
    V s2 = V::zero(), c2 = V::zero(), s3 = V::zero(), c3 = V::zero();
    V s4 = V::zero(), c4 = V::zero(), s5 = V::zero(), c5 = V::zero();
    V s6 = V::zero(), c6 = V::zero(), s7 = V::zero(), c7 = V::zero();
    const double *y0 = y[0], *y1 = y[1], *y2 = y[2], *y3 = y[3];
    const double *y4 = y[4], *y5 = y[5], *y6 = y[6], *y7 = y[7];
    for (std::int64_t t = 0; t < common; t += 8) {
        // the multipliers stream from the outer caches or memory: ask for
        // them a kilobyte ahead (a hint only; no bits change)
        __builtin_prefetch(x + t + 128);
        const V xv = V::load(x + t);
        lane_step(s0, c0, xv, V::load(y0 + t));
        lane_step(s1, c1, xv, V::load(y1 + t));
        lane_step(s2, c2, xv, V::load(y2 + t));
        lane_step(s3, c3, xv, V::load(y3 + t));
        lane_step(s4, c4, xv, V::load(y4 + t));
        lane_step(s5, c5, xv, V::load(y5 + t));
        lane_step(s6, c6, xv, V::load(y6 + t));
        lane_step(s7, c7, xv, V::load(y7 + t));
    }
    lane_run(s0, c0, x, y0, common, len[0]);
    lane_run(s1, c1, x, y1, common, len[1]);
    lane_run(s2, c2, x, y2, common, len[2]);
    lane_run(s3, c3, x, y3, common, len[3]);
    lane_run(s4, c4, x, y4, common, len[4]);
    lane_run(s5, c5, x, y5, common, len[5]);
    lane_run(s6, c6, x, y6, common, len[6]);
    lane_run(s7, c7, x, y7, common, len[7]);
    out[0] = lane_finish(a[0], s0, c0);
    out[1] = lane_finish(a[1], s1, c1);
    out[2] = lane_finish(a[2], s2, c2);
    out[3] = lane_finish(a[3], s3, c3);
    out[4] = lane_finish(a[4], s4, c4);
    out[5] = lane_finish(a[5], s5, c5);
    out[6] = lane_finish(a[6], s6, c6);
    out[7] = lane_finish(a[7], s7, c7);
}
