// solver/equations/extended_sums_avx512.cpp — the AVX-512 path of the
// extended-precision dot products: eight lanes in one 512-bit register,
// tails by masked loads.  Compiled with -mavx512f (solver/CMakeLists.txt);
// called only when the processor has it.
#include <immintrin.h>

#include <cstdint>

namespace {

#include "solver/equations/extended_sums_impl.h"

struct Avx512V {
    __m512d v;
    static Avx512V zero() { return {_mm512_setzero_pd()}; }
    static Avx512V load(const double *p) { return {_mm512_loadu_pd(p)}; }
    static Avx512V load_tail(const double *p, int k)
    {
        return {_mm512_maskz_loadu_pd(static_cast<__mmask8>((1u << k) - 1u), p)};
    }
    static Avx512V load_rev(const double *p)
    {
        const __m512i idx = _mm512_setr_epi64(7, 6, 5, 4, 3, 2, 1, 0);
        return {_mm512_maskz_permutexvar_pd(static_cast<__mmask8>(0xFF), idx, _mm512_loadu_pd(p - 7))};
    }
    static Avx512V load_rev_tail(const double *p, int k)
    {
        double buf[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (int l = 0; l < k; ++l)
            buf[l] = p[-l];
        return load(buf);
    }
    static Avx512V add(const Avx512V &a, const Avx512V &b) { return {_mm512_add_pd(a.v, b.v)}; }
    static Avx512V sub(const Avx512V &a, const Avx512V &b) { return {_mm512_sub_pd(a.v, b.v)}; }
    // x + y and x - y as one multiply-add with the exact factor 1: the same
    // rounding, executed on the multiply-add units.
    static Avx512V add_f(const Avx512V &a, const Avx512V &b) { return {_mm512_fmadd_pd(a.v, one(), b.v)}; }
    static Avx512V sub_f(const Avx512V &a, const Avx512V &b) { return {_mm512_fmsub_pd(a.v, one(), b.v)}; }
    static __m512d one() { return _mm512_set1_pd(1.0); }
    static Avx512V mul(const Avx512V &a, const Avx512V &b) { return {_mm512_mul_pd(a.v, b.v)}; }
    static Avx512V fms(const Avx512V &a, const Avx512V &b, const Avx512V &p) { return {_mm512_fmsub_pd(a.v, b.v, p.v)}; }
    void store(double *out) const { _mm512_storeu_pd(out, v); }
};

} // namespace

double xdot_sub_avx512(double a, const double *x, const double *y, std::int64_t len)
{
    return t_xdot_sub<Avx512V>(a, x, y, len);
}

double xdot_sub_reversed_avx512(double a, const double *x, const double *y, std::int64_t len)
{
    return t_xdot_sub_reversed<Avx512V>(a, x, y, len);
}

void xdot_sub2_avx512(const double a[2], const double *x, const double *const y[2], const std::int64_t len[2],
                    double out[2])
{
    t_xdot_sub2<Avx512V>(a, x, y, len, out);
}

void xdot_sub4_avx512(const double a[4], const double *x, const double *const y[4], const std::int64_t len[4],
                      double out[4])
{
    t_xdot_sub4<Avx512V>(a, x, y, len, out);
}

void xdot_sub8_avx512(const double a[8], const double *x, const double *const y[8], const std::int64_t len[8],
                    double out[8])
{
    t_xdot_sub8<Avx512V>(a, x, y, len, out);
}
