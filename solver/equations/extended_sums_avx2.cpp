// solver/equations/extended_sums_avx2.cpp — the AVX2 path of the
// extended-precision dot products: eight lanes as two 256-bit halves.
// Compiled with -mavx2 -mfma (solver/CMakeLists.txt); called only when the
// processor has both.
#include <immintrin.h>

#include <cstdint>

namespace {

#include "solver/equations/extended_sums_impl.h"

// Runs the dot product templates on AVX2 registers, each group of eight lanes being split into a
// low half (lanes 0 to 3) and a high half (lanes 4 to 7). The struct provides the loads,
// arithmetic and store that the templates ask for, and the functions at the end instantiate them
// for one, two, four or eight sums. The mask built first selects the entries of a half that a
// short last chunk really has.
inline __m256i tail_mask(int k)   // lanes below k set
{
    return _mm256_setr_epi64x(k > 0 ? -1 : 0, k > 1 ? -1 : 0, k > 2 ? -1 : 0, k > 3 ? -1 : 0);
}

struct Avx2V {
    __m256d lo, hi;
    static Avx2V zero() { return {_mm256_setzero_pd(), _mm256_setzero_pd()}; }
    static Avx2V load(const double *p) { return {_mm256_loadu_pd(p), _mm256_loadu_pd(p + 4)}; }
    static Avx2V load_tail(const double *p, int k)
    {
        // Masked-out lanes are not read and become zero. For k = 6 the low half is full and the
        // high half gets mask 2, lanes 4 and 5; for k = 3 the high mask is -1, which selects
        // nothing.
        return {_mm256_maskload_pd(p, tail_mask(k)), _mm256_maskload_pd(p + 4, tail_mask(k - 4))};
    }
    // The constant is 00 01 10 11 in binary, two bits per lane from the right, so lane 0 takes
    // source lane 3 and lane 3 takes source lane 0.
    static __m256d rev4(__m256d v) { return _mm256_permute4x64_pd(v, 0x1B); }
    // Loading at p - 3 fetches p[-3] to p[0], which reversed are lanes 0 to 3; p - 7 gives lanes 4
    // to 7 likewise.
    static Avx2V load_rev(const double *p) { return {rev4(_mm256_loadu_pd(p - 3)), rev4(_mm256_loadu_pd(p - 7))}; }
    static Avx2V load_rev_tail(const double *p, int k)
    {
        // Copying entry by entry keeps the read within the k entries ending at p; a full load
        // would reach down to p[-7].
        double buf[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (int l = 0; l < k; ++l)
            buf[l] = p[-l];
        return load(buf);
    }
    static Avx2V add(const Avx2V &a, const Avx2V &b) { return {_mm256_add_pd(a.lo, b.lo), _mm256_add_pd(a.hi, b.hi)}; }
    static Avx2V sub(const Avx2V &a, const Avx2V &b) { return {_mm256_sub_pd(a.lo, b.lo), _mm256_sub_pd(a.hi, b.hi)}; }
    // x + y and x - y as one multiply-add with the exact factor 1: the same
    // rounding, executed on the multiply-add units.
    static Avx2V add_f(const Avx2V &a, const Avx2V &b)
    {
        const __m256d one = _mm256_set1_pd(1.0);
        return {_mm256_fmadd_pd(a.lo, one, b.lo), _mm256_fmadd_pd(a.hi, one, b.hi)};
    }
    static Avx2V sub_f(const Avx2V &a, const Avx2V &b)
    {
        const __m256d one = _mm256_set1_pd(1.0);
        return {_mm256_fmsub_pd(a.lo, one, b.lo), _mm256_fmsub_pd(a.hi, one, b.hi)};
    }
    static Avx2V mul(const Avx2V &a, const Avx2V &b) { return {_mm256_mul_pd(a.lo, b.lo), _mm256_mul_pd(a.hi, b.hi)}; }
    static Avx2V fms(const Avx2V &a, const Avx2V &b, const Avx2V &p)
    {
        return {_mm256_fmsub_pd(a.lo, b.lo, p.lo), _mm256_fmsub_pd(a.hi, b.hi, p.hi)};
    }
    void store(double *out) const
    {
        // The low half goes first, so out[l] is lane l, the order in which lane_finish combines
        // them. The store needs no alignment.
        _mm256_storeu_pd(out, lo);
        _mm256_storeu_pd(out + 4, hi);
    }
};

} // namespace

double xdot_sub_avx2(double a, const double *x, const double *y, std::int64_t len)
{
    return t_xdot_sub<Avx2V>(a, x, y, len);
}

double xdot_sub_reversed_avx2(double a, const double *x, const double *y, std::int64_t len)
{
    return t_xdot_sub_reversed<Avx2V>(a, x, y, len);
}

void xdot_sub2_avx2(const double a[2], const double *x, const double *const y[2], const std::int64_t len[2],
                    double out[2])
{
    t_xdot_sub2<Avx2V>(a, x, y, len, out);
}

void xdot_sub4_avx2(const double a[4], const double *x, const double *const y[4], const std::int64_t len[4],
                    double out[4])
{
    t_xdot_sub4<Avx2V>(a, x, y, len, out);
}

void xdot_sub8_avx2(const double a[8], const double *x, const double *const y[8], const std::int64_t len[8],
                    double out[8])
{
    t_xdot_sub8<Avx2V>(a, x, y, len, out);
}
