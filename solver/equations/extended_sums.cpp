// solver/equations/extended_sums.cpp — the portable path of the
// extended-precision dot products, the long double reference and the
// choice of the instruction set at run time.
//
// The portable lanes are plain arrays of eight doubles with std::fma, so
// that a machine without AVX2 gets the very bits the vector paths give.
// The choice is made once (first call) from the processor's features.
#include "solver/equations/extended_sums.h"

#include <cmath>
#include <cstdint>

namespace {

#include "solver/equations/extended_sums_impl.h"

// Picks an instruction set once per run and sends every extended-precision dot product to it. The
// public sums ask kernel() for the path, then call either the AVX-512 or AVX2 functions or the
// shared templates instantiated with the struct below, which supplies eight lanes as a plain
// array. kernel() prefers a forced path over the detected one. Detection results and the two
// overrides are file-level variables, so a forced path or tile width holds for all later calls
// until it is set back.
struct PortableV {
    double v[8];
    static PortableV zero() { return PortableV{{0, 0, 0, 0, 0, 0, 0, 0}}; }
    static PortableV load(const double *p)
    {
        PortableV r;
        for (int l = 0; l < 8; ++l)
            r.v[l] = p[l];
        return r;
    }
    // Reads only k entries, so a sum never touches memory past its last term. The remaining lanes
    // hold zero, and their zero products leave the lane sums unchanged.
    static PortableV load_tail(const double *p, int k)
    {
        PortableV r = zero();
        for (int l = 0; l < k; ++l)
            r.v[l] = p[l];
        return r;
    }
    // p is the highest address of the chunk: lane 0 takes p[0] and lane 7 takes p[-7].
    static PortableV load_rev(const double *p)
    {
        PortableV r;
        for (int l = 0; l < 8; ++l)
            r.v[l] = p[-l];
        return r;
    }
    static PortableV load_rev_tail(const double *p, int k)
    {
        PortableV r = zero();
        for (int l = 0; l < k; ++l)
            r.v[l] = p[-l];
        return r;
    }
// The expression is pasted into the loop body, so it may use a, b and the lane index l of the
// generated function.
#define TRAVO_LANEWISE(name, expr)                                                                            \
    static PortableV name(const PortableV &a, const PortableV &b)                                             \
    {                                                                                                         \
        PortableV r;                                                                                          \
        for (int l = 0; l < 8; ++l)                                                                           \
            r.v[l] = expr;                                                                                    \
        return r;                                                                                             \
    }
    // add_f and sub_f repeat add and sub here; only the vector types compute them with a different
    // instruction.
    TRAVO_LANEWISE(add, a.v[l] + b.v[l])
    TRAVO_LANEWISE(sub, a.v[l] - b.v[l])
    TRAVO_LANEWISE(add_f, a.v[l] + b.v[l])
    TRAVO_LANEWISE(sub_f, a.v[l] - b.v[l])
    TRAVO_LANEWISE(mul, a.v[l] * b.v[l])
#undef TRAVO_LANEWISE
    static PortableV fms(const PortableV &a, const PortableV &b, const PortableV &p)
    {
        PortableV r;
        // The fused operation rounds once. With p the rounded product, the lane receives what
        // rounding lost: for a = b = 1 + 2^-30, p is 1 + 2^-29 and the result is 2^-60.
        for (int l = 0; l < 8; ++l)
            r.v[l] = std::fma(a.v[l], b.v[l], -p.v[l]);
        return r;
    }
    void store(double *out) const
    {
        for (int l = 0; l < 8; ++l)
            out[l] = v[l];
    }
};

XdotPath detected = XdotPath::automatic;   // set at the first call
// Valid only after best_path() has run; until then it is false on every machine.
bool has_avx2 = false;
// The value automatic means that no path is forced.
XdotPath forced_path = XdotPath::automatic;
// Zero means that no width is forced.
int forced_width = 0;

XdotPath best_path()
{
    // automatic doubles as the mark for "not detected yet", since the branches below never store
    // it.
    if (detected == XdotPath::automatic) {
        __builtin_cpu_init();
        // Both features are required because the AVX2 lanes also use fused multiply-adds, which
        // the processor reports separately. The flag is set on AVX-512 machines too, so that the
        // AVX2 path can still be forced there.
        has_avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        if (__builtin_cpu_supports("avx512f"))
            detected = XdotPath::avx512;
        else if (has_avx2)
            detected = XdotPath::avx2;
        else
            detected = XdotPath::portable;
    }
    return detected;
}

XdotPath kernel()
{
    // A forced path needs no check here, because xdot_force_path stores it only after testing that
    // the processor has it.
    return forced_path != XdotPath::automatic ? forced_path : best_path();
}

} // namespace

// The vector paths (extended_sums_avx2.cpp, extended_sums_avx512.cpp).
double xdot_sub_avx2(double a, const double *x, const double *y, std::int64_t len);
double xdot_sub_reversed_avx2(double a, const double *x, const double *y, std::int64_t len);
void xdot_sub2_avx2(const double a[2], const double *x, const double *const y[2], const std::int64_t len[2],
                    double out[2]);
void xdot_sub4_avx2(const double a[4], const double *x, const double *const y[4], const std::int64_t len[4],
                    double out[4]);
void xdot_sub8_avx2(const double a[8], const double *x, const double *const y[8], const std::int64_t len[8],
                    double out[8]);
void xdot_sub8_avx512(const double a[8], const double *x, const double *const y[8], const std::int64_t len[8],
                      double out[8]);
double xdot_sub_avx512(double a, const double *x, const double *y, std::int64_t len);
double xdot_sub_reversed_avx512(double a, const double *x, const double *y, std::int64_t len);
void xdot_sub2_avx512(const double a[2], const double *x, const double *const y[2], const std::int64_t len[2],
                      double out[2]);
void xdot_sub4_avx512(const double a[4], const double *x, const double *const y[4], const std::int64_t len[4],
                      double out[4]);

// kernel() never yields automatic, so the default branch stands for the portable path alone. A
// length of zero returns a.
double xdot_sub(double a, const double *x, const double *y, std::int64_t len)
{
    switch (kernel()) {
    case XdotPath::avx512: return xdot_sub_avx512(a, x, y, len);
    case XdotPath::avx2: return xdot_sub_avx2(a, x, y, len);
    default: return t_xdot_sub<PortableV>(a, x, y, len);
    }
}

// y must point to the entry paired with x[0]; the sum reads down to y[-(len - 1)].
double xdot_sub_reversed(double a, const double *x, const double *y, std::int64_t len)
{
    switch (kernel()) {
    case XdotPath::avx512: return xdot_sub_reversed_avx512(a, x, y, len);
    case XdotPath::avx2: return xdot_sub_reversed_avx2(a, x, y, len);
    default: return t_xdot_sub_reversed<PortableV>(a, x, y, len);
    }
}

// The lengths may differ. For lengths 20 and 13 the two sums share the chunk of terms 0 to 7, then
// the first goes on alone with 8 to 19 and the second with 8 to 12.
void xdot_sub2(const double a[2], const double *x, const double *const y[2], const std::int64_t len[2],
               double out[2])
{
    switch (kernel()) {
    case XdotPath::avx512: xdot_sub2_avx512(a, x, y, len, out); return;
    case XdotPath::avx2: xdot_sub2_avx2(a, x, y, len, out); return;
    default: t_xdot_sub2<PortableV>(a, x, y, len, out); return;
    }
}

void xdot_sub4(const double a[4], const double *x, const double *const y[4], const std::int64_t len[4],
               double out[4])
{
    switch (kernel()) {
    case XdotPath::avx512: xdot_sub4_avx512(a, x, y, len, out); return;
    case XdotPath::avx2: xdot_sub4_avx2(a, x, y, len, out); return;
    default: t_xdot_sub4<PortableV>(a, x, y, len, out); return;
    }
}

void xdot_sub8(const double a[8], const double *x, const double *const y[8], const std::int64_t len[8],
               double out[8])
{
    switch (kernel()) {
    case XdotPath::avx512: xdot_sub8_avx512(a, x, y, len, out); return;
    case XdotPath::avx2: xdot_sub8_avx2(a, x, y, len, out); return;
    default: t_xdot_sub8<PortableV>(a, x, y, len, out); return;
    }
}

double ldot_sub(double a, const double *x, const double *y, std::int64_t len)
{
    // The terms are added in index order without lanes, and only the final cast rounds to double,
    // so the result need not match the bits of xdot_sub.
    long double s = 0.0L;
    for (std::int64_t t = 0; t < len; ++t)
        s += static_cast<long double>(x[t]) * static_cast<long double>(y[t]);
    return static_cast<double>(static_cast<long double>(a) - s);
}

XdotPath xdot_path()
{
    return kernel();
}

const char *xdot_kernel_name()
{
    switch (kernel()) {
    case XdotPath::avx512: return "avx512";
    case XdotPath::avx2: return "avx2";
    default: return "portable";
    }
}

// Tells whether a path may be forced, by the detected features and not by the path now in use.
bool xdot_path_available(XdotPath path)
{
    switch (path) {
    case XdotPath::avx512: return best_path() == XdotPath::avx512;
    case XdotPath::avx2:
        best_path();   // detects the features once
        return has_avx2;
    default: return true;
    }
}

bool xdot_force_path(XdotPath path)
{
    if (!xdot_path_available(path))
        return false;
    // automatic passes the test above as well, and storing it lifts the override.
    forced_path = path;
    return true;
}

int xdot_tile_width()
{
    // A forced width applies whatever the path is, so it is looked up before the path.
    if (forced_width != 0)
        return forced_width;
    // measured (docs/performance.md): on AVX-512 the sixteen lane states of
    // eight columns stay in registers; on AVX2 eight lanes take two ymm
    // registers, and four columns beat eight, which spill; the portable
    // path is bound by its multiply-adds and gains nothing from a tile
    switch (kernel()) {
    case XdotPath::avx512: return 8;
    case XdotPath::avx2: return 4;
    default: return 1;
    }
}

bool xdot_force_tile_width(int width)
{
    // These are the widths for which a sum function exists, besides 0 for no override; a width of
    // 3 is refused.
    if (width != 0 && width != 1 && width != 2 && width != 4 && width != 8)
        return false;
    forced_width = width;
    return true;
}
