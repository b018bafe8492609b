// solver/equations/sparse_cholesky_kernels.cpp — the portable path of the
// sparse Cholesky sums, the fixed lane reduction and the choice of the
// instruction set at run time.
//
// The portable lanes are plain arrays of eight doubles combined with
// std::fma, so that a machine without AVX-512 gets the very bits the vector
// path gives.  The choice is made once (first call) from the processor's
// features.
#include "solver/equations/sparse_cholesky_kernels.h"

#include <cmath>
#include <cstdint>

namespace {

#include "solver/equations/sparse_cholesky_kernels_impl.h"

// Stands in for one vector register of eight doubles, as the type argument of the t_ templates.
// Each operation works lane by lane without mixing lanes; only spchol_reduce combines them.
struct PortableLanes {
    double v[8];
    static PortableLanes from(const double *lanes)
    {
        PortableLanes r;
        for (int l = 0; l < 8; ++l)
            r.v[l] = lanes[l];
        return r;
    }
    void to(double *lanes) const
    {
        for (int l = 0; l < 8; ++l)
            lanes[l] = v[l];
    }
    static PortableLanes load(const double *p) { return from(p); }
    // Reads memory only for lanes whose mask bit is set, so base + off may lie partly outside the
    // column at the ends of a range. Mask 0x0C reads base[off + 2] and base[off + 3]; the other
    // lanes are zero.
    static PortableLanes load_part(const double *base, std::int64_t off, unsigned mask)
    {
        PortableLanes r{{0, 0, 0, 0, 0, 0, 0, 0}};
        for (int l = 0; l < 8; ++l)
            if (mask & (1u << l))
                r.v[l] = base[off + l];
        return r;
    }
    // Lanes run with descending row, while a vector segment ascends with the address, so it is
    // turned round to pair equal rows. With p at row 8q + 1, lane 0 takes p[7], which is row 8q +
    // 8.
    static PortableLanes load_rev(const double *p)
    {
        PortableLanes r;
        for (int l = 0; l < 8; ++l)
            r.v[l] = p[7 - l];
        return r;
    }
    // The mask bits name lanes, not memory positions: bit 0 reads base[off + 7] and bit 7 reads
    // base[off].
    static PortableLanes load_rev_part(const double *base, std::int64_t off, unsigned mask)
    {
        PortableLanes r{{0, 0, 0, 0, 0, 0, 0, 0}};
        for (int l = 0; l < 8; ++l)
            if (mask & (1u << l))
                r.v[l] = base[off + 7 - l];
        return r;
    }
    static PortableLanes fmadd(const PortableLanes &a, const PortableLanes &b, const PortableLanes &c)
    {
        PortableLanes r;
        // One rounding per lane. A separate product and sum would round twice and could differ in
        // the last bit from the vector path.
        for (int l = 0; l < 8; ++l)
            r.v[l] = std::fma(a.v[l], b.v[l], c.v[l]);
        return r;
    }
    static PortableLanes broadcast(double x) { return PortableLanes{{x, x, x, x, x, x, x, x}}; }
    // Reads the first n values, n from 0 to 8, and leaves the other lanes at zero; store_n is its
    // counterpart and leaves the memory behind the first n values untouched.
    static PortableLanes load_n(const double *p, int n)
    {
        PortableLanes r{{0, 0, 0, 0, 0, 0, 0, 0}};
        for (int l = 0; l < n; ++l)
            r.v[l] = p[l];
        return r;
    }
    void store_n(double *p, int n) const
    {
        for (int l = 0; l < n; ++l)
            p[l] = v[l];
    }
    static PortableLanes fmadd_part(const PortableLanes &a, const PortableLanes &b, const PortableLanes &c,
                                    unsigned mask)
    {
        // Starting from c keeps the lanes outside the mask bit for bit. Adding a zero product
        // instead could turn a -0 into +0, or give a NaN from an infinity times zero.
        PortableLanes r = c;
        for (int l = 0; l < 8; ++l)
            if (mask & (1u << l))
                r.v[l] = std::fma(a.v[l], b.v[l], c.v[l]);
        return r;
    }
};

enum class Kernel { unknown, portable, avx512 };
// Filled by the first call of kernel() that is not forced, then kept for the rest of the run.
Kernel chosen = Kernel::unknown;
bool portable_forced = false;

Kernel kernel()
{
    // The forced setting is tested first and does not touch chosen, so switching it off brings
    // back the detected path.
    if (portable_forced)
        return Kernel::portable;
    if (chosen == Kernel::unknown) {
        // Has to come before __builtin_cpu_supports when the first call may happen during static
        // initialisation, before the runtime has filled in the processor's features.
        __builtin_cpu_init();
        chosen = __builtin_cpu_supports("avx512f") ? Kernel::avx512 : Kernel::portable;
    }
    return chosen;
}

} // namespace

// The vector path (sparse_cholesky_kernels_avx512.cpp).
void spchol_accumulate_avx512(double *lanes, const SpcholColumn &a, const SpcholColumn &b, std::int64_t lo,
                              std::int64_t hi);
void spchol_accumulate_tile_avx512(double *const *lanes, int rows, const SpcholColumn *a, const std::int64_t *a_lo,
                                   int cols, const SpcholColumn *b, const std::int64_t *b_lo, std::int64_t hi);
void spchol_axpy_avx512(double *y, const double *u, double s, std::int64_t len);
void spchol_accumulate_ascending_avx512(double *lanes, const SpcholColumn &a, const double *x, std::int64_t x_row0,
                                        std::int64_t lo, std::int64_t hi);
void spchol_axpy_descending_avx512(double *y, const double *u, double s, std::int64_t len);
void spchol_panel_sums_avx512(double *acc, std::int64_t acc_ld, const double *packed, std::int64_t packed_ld,
                              int vectors, const SpcholColumn *b, const std::int64_t *b_top, int cols,
                              std::int64_t kl, std::int64_t kh);
void spchol_panel_row_avx512(double *s, int count, const SpcholColumn &row, const double *tri, std::int64_t ld,
                             std::int64_t tri_row0, std::int64_t k0, std::int64_t hi);

// The lanes are both input and output, so a caller can continue a sum over several ranges; both
// branches must do the same operations per lane for the parts to add up to the same bits.
void spchol_accumulate(double *lanes, const SpcholColumn &a, const SpcholColumn &b, std::int64_t lo,
                       std::int64_t hi)
{
    if (kernel() == Kernel::avx512)
        spchol_accumulate_avx512(lanes, a, b, lo, hi);
    else
        t_accumulate<PortableLanes>(lanes, a, b, lo, hi);
}

void spchol_accumulate_ascending(double *lanes, const SpcholColumn &a, const double *x, std::int64_t x_row0,
                                 std::int64_t lo, std::int64_t hi)
{
    if (kernel() == Kernel::avx512)
        spchol_accumulate_ascending_avx512(lanes, a, x, x_row0, lo, hi);
    else
        t_accumulate_ascending<PortableLanes>(lanes, a, x, x_row0, lo, hi);
}

void spchol_accumulate_tile(double *const *lanes, int rows, const SpcholColumn *a, const std::int64_t *a_lo, int cols,
                            const SpcholColumn *b, const std::int64_t *b_lo, std::int64_t hi)
{
    if (kernel() == Kernel::avx512)
        spchol_accumulate_tile_avx512(lanes, rows, a, a_lo, cols, b, b_lo, hi);
    else
        t_accumulate_tile<PortableLanes>(lanes, rows, a, a_lo, cols, b, b_lo, hi);
}

void spchol_panel_sums(double *acc, std::int64_t acc_ld, const double *packed, std::int64_t packed_ld, int vectors,
                       const SpcholColumn *b, const std::int64_t *b_top, int cols, std::int64_t kl, std::int64_t kh)
{
    if (kernel() == Kernel::avx512)
        spchol_panel_sums_avx512(acc, acc_ld, packed, packed_ld, vectors, b, b_top, cols, kl, kh);
    else
        t_panel_sums<PortableLanes>(acc, acc_ld, packed, packed_ld, vectors, b, b_top, cols, kl, kh);
}

void spchol_panel_row(double *s, int count, const SpcholColumn &row, const double *tri, std::int64_t ld,
                      std::int64_t tri_row0, std::int64_t k0, std::int64_t hi)
{
    if (kernel() == Kernel::avx512)
        spchol_panel_row_avx512(s, count, row, tri, ld, tri_row0, k0, hi);
    else
        t_panel_row<PortableLanes>(s, count, row, tri, ld, tri_row0, k0, hi);
}

// Floating-point addition is not associative, so this order is part of the result and must stay as
// it is. Lanes 1 to 8 give 6, 8, 10 and 12, then 16 and 20, then 36.
double spchol_reduce(const double *lanes)
{
    const double s0 = lanes[0] + lanes[4], s1 = lanes[1] + lanes[5];
    const double s2 = lanes[2] + lanes[6], s3 = lanes[3] + lanes[7];
    return (s0 + s2) + (s1 + s3);
}

void spchol_axpy(double *y, const double *u, double s, std::int64_t len)
{
    if (kernel() == Kernel::avx512) {
        spchol_axpy_avx512(y, u, s, len);
        return;
    }
    // Negating u[i] is exact, so the fused operation is the only rounding.
    for (std::int64_t i = 0; i < len; ++i)
        y[i] = std::fma(-u[i], s, y[i]);
}

void spchol_axpy_descending(double *y, const double *u, double s, std::int64_t len)
{
    if (kernel() == Kernel::avx512) {
        spchol_axpy_descending_avx512(y, u, s, len);
        return;
    }
    // u points at the highest address used: for len = 3 the loop reads u[0], u[-1] and u[-2] while
    // y moves upwards.
    for (std::int64_t i = 0; i < len; ++i)
        y[i] = std::fma(-u[-i], s, y[i]);
}

const char *spchol_kernel_name()
{
    return kernel() == Kernel::avx512 ? "avx512" : "portable";
}

// Takes effect from the next kernel call on. Handing the returned value back in afterwards
// restores the earlier state, also when such uses are nested.
bool spchol_force_portable(bool on)
{
    const bool before = portable_forced;
    portable_forced = on;
    return before;
}
