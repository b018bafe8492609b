// solver/equations/sparse_cholesky_kernels_avx512.cpp — the AVX-512 path of
// the sparse Cholesky sums: the eight lanes in one 512-bit register, partial
// chunks by masked loads and merge-masked multiply-adds.  Compiled with
// -mavx512f (solver/CMakeLists.txt); called only when the processor has it.
#include <immintrin.h>

#include <cstdint>

#include "solver/equations/sparse_cholesky_kernels.h"

namespace {

#include "solver/equations/sparse_cholesky_kernels_impl.h"

// Supplies the vector type that the shared kernel templates are instantiated with, and thin entry
// points that forward their arguments to those templates. The templates load whole chunks with the
// plain loads, use the masked forms where a chunk is cut by a row limit, and keep their sums in
// values of this type until they store them back. The two axpy routines at the end use no template
// and subtract a scaled vector straight from y.
struct Avx512Lanes {
    __m512d v;
    static Avx512Lanes from(const double *lanes) { return {_mm512_loadu_pd(lanes)}; }
    void to(double *lanes) const { _mm512_storeu_pd(lanes, v); }
    static Avx512Lanes load(const double *p) { return {_mm512_loadu_pd(p)}; }
    // The address of lane 0 may lie outside the column: it is formed as an
    // integer, and the masked load touches only the lanes of the mask.
    static Avx512Lanes load_part(const double *base, std::int64_t off, unsigned mask)
    {
        // Unsigned arithmetic wraps, so a negative off works: off = -3 yields the address 24 bytes
        // below base.
        const void *p = reinterpret_cast<const void *>(reinterpret_cast<std::uintptr_t>(base) +
                                                       static_cast<std::uintptr_t>(off) * sizeof(double));
        return {_mm512_maskz_loadu_pd(static_cast<__mmask8>(mask), p)};
    }
    static __m512i reversal() { return _mm512_setr_epi64(7, 6, 5, 4, 3, 2, 1, 0); }
    static Avx512Lanes load_rev(const double *p) { return {_mm512_maskz_permutexvar_pd(static_cast<__mmask8>(0xFF), reversal(), _mm512_loadu_pd(p))}; }
    static Avx512Lanes load_rev_part(const double *base, std::int64_t off, unsigned mask)
    {
        // element 7 - j of the load is lane j
        unsigned elements = 0;
        // Mirrors the mask: lanes 0 to 2 (0x07) need elements 7, 6 and 5 (0xE0), which the
        // permutation then brings back to lanes 0 to 2.
        for (int j = 0; j < 8; ++j)
            if (mask & (1u << j))
                elements |= 1u << (7 - j);
        return {_mm512_maskz_permutexvar_pd(static_cast<__mmask8>(0xFF), reversal(), load_part(base, off, elements).v)};
    }
    static Avx512Lanes fmadd(const Avx512Lanes &a, const Avx512Lanes &b, const Avx512Lanes &c)
    {
        return {_mm512_fmadd_pd(a.v, b.v, c.v)};
    }
    static Avx512Lanes broadcast(double x) { return {_mm512_set1_pd(x)}; }
    // n = 3 gives 0x07. n must not be negative, since it is a shift count.
    static __mmask8 first(int n) { return static_cast<__mmask8>(n >= 8 ? 0xFFu : (1u << n) - 1u); }
    static Avx512Lanes load_n(const double *p, int n) { return {_mm512_maskz_loadu_pd(first(n), p)}; }
    void store_n(double *p, int n) const { _mm512_mask_storeu_pd(p, first(n), v); }
    static Avx512Lanes fmadd_part(const Avx512Lanes &a, const Avx512Lanes &b, const Avx512Lanes &c, unsigned mask)
    {
        // The mask3 form keeps c in the unselected lanes, so a partial chunk leaves the other
        // running sums as they were.
        return {_mm512_mask3_fmadd_pd(a.v, b.v, c.v, static_cast<__mmask8>(mask))};
    }
};

} // namespace

// The sums start from what lanes already holds, so the caller sets them first; an empty range
// leaves them unchanged. Row 8 adds to lane 0, row 1 to lane 7.
void spchol_accumulate_avx512(double *lanes, const SpcholColumn &a, const SpcholColumn &b, std::int64_t lo,
                              std::int64_t hi)
{
    t_accumulate<Avx512Lanes>(lanes, a, b, lo, hi);
}

// The template sizes are fixed: rows must be 1 to 4 and cols 1 to 6, as any other value runs as 4
// or 6.
void spchol_accumulate_tile_avx512(double *const *lanes, int rows, const SpcholColumn *a, const std::int64_t *a_lo,
                                   int cols, const SpcholColumn *b, const std::int64_t *b_lo, std::int64_t hi)
{
    t_accumulate_tile<Avx512Lanes>(lanes, rows, a, a_lo, cols, b, b_lo, hi);
}

void spchol_accumulate_ascending_avx512(double *lanes, const SpcholColumn &a, const double *x, std::int64_t x_row0,
                                        std::int64_t lo, std::int64_t hi)
{
    t_accumulate_ascending<Avx512Lanes>(lanes, a, x, x_row0, lo, hi);
}

// vectors must be 1 to 4 and cols 1 to 6. Loads and stores are unmasked, so acc and packed need 8
// * vectors doubles per column and per row.
void spchol_panel_sums_avx512(double *acc, std::int64_t acc_ld, const double *packed, std::int64_t packed_ld,
                              int vectors, const SpcholColumn *b, const std::int64_t *b_top, int cols,
                              std::int64_t kl, std::int64_t kh)
{
    t_panel_sums<Avx512Lanes>(acc, acc_ld, packed, packed_ld, vectors, b, b_top, cols, kl, kh);
}

// Any count works: 50 runs as a block of 48, then one masked vector of 2.
void spchol_panel_row_avx512(double *s, int count, const SpcholColumn &row, const double *tri, std::int64_t ld,
                             std::int64_t tri_row0, std::int64_t k0, std::int64_t hi)
{
    t_panel_row<Avx512Lanes>(s, count, row, tri, ld, tri_row0, k0, hi);
}

void spchol_axpy_descending_avx512(double *y, const double *u, double s, std::int64_t len)
{
    const __m512d vs = _mm512_set1_pd(s);
    const __m512i reverse = _mm512_setr_epi64(7, 6, 5, 4, 3, 2, 1, 0);
    std::int64_t i = 0;
    for (; i + 8 <= len; i += 8) {
        // Lane j becomes u[-(i + j)]: at i = 8 the load covers u[-15] to u[-8], and the reversal
        // puts u[-8] in lane 0.
        const __m512d uv = _mm512_maskz_permutexvar_pd(static_cast<__mmask8>(0xFF), reverse, _mm512_loadu_pd(u - i - 7));
        _mm512_storeu_pd(y + i, _mm512_fnmadd_pd(uv, vs, _mm512_loadu_pd(y + i)));
    }
    for (; i < len; ++i) {
        // Fused like the vector loop, so an entry rounds once wherever it falls.
        const __m128d r = _mm_fnmadd_sd(_mm_set_sd(u[-i]), _mm_set_sd(s), _mm_set_sd(y[i]));
        y[i] = _mm_cvtsd_f64(r);
    }
}

void spchol_axpy_avx512(double *y, const double *u, double s, std::int64_t len)
{
    const __m512d vs = _mm512_set1_pd(s);
    std::int64_t i = 0;
    for (; i + 8 <= len; i += 8)
        _mm512_storeu_pd(y + i, _mm512_fnmadd_pd(_mm512_loadu_pd(u + i), vs, _mm512_loadu_pd(y + i)));
    if (i < len) {
        // With len = 11, i stops at 8 and the mask is 0x07. The enclosing test keeps the shift
        // count within 1 to 7.
        const __mmask8 m = static_cast<__mmask8>((1u << (len - i)) - 1u);
        const __m512d yv = _mm512_maskz_loadu_pd(m, y + i);
        // The masked store leaves memory from y[len] on unwritten.
        _mm512_mask_storeu_pd(y + i, m, _mm512_fnmadd_pd(_mm512_maskz_loadu_pd(m, u + i), vs, yv));
    }
}
