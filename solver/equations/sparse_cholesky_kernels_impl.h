// solver/equations/sparse_cholesky_kernels_impl.h — the kernels of
// sparse_cholesky_kernels.h written once over an eight-lane vector type V.
// Included inside an unnamed namespace by the portable and the AVX-512
// translation units, each with its own V:
//   V::from(lanes), v.to(lanes)       the eight lanes from / to memory
//   V::load(p)                        p[0 .. 7]
//   V::load_part(base, off, mask)     lane j = base[off + j] where bit j of
//                                     mask is set, 0 elsewhere (no other
//                                     element is touched)
//   V::load_rev(p), V::load_rev_part(base, off, mask)
//                                     the same with lane j = p[7 - j]
//                                     (base[off + 7 - j])
//   V::fmadd(a, b, c)                 a b + c per lane, one rounding
//   V::fmadd_part(a, b, c, mask)      the same in the lanes of mask, c
//                                     unchanged elsewhere
//   V::broadcast(x)                   x in every lane
//   V::load_n(p, n), v.store_n(p, n)  lanes 0 .. n - 1 from / to p (n <= 8),
//                                     the other lanes 0 / untouched
// Chunk q of a column (base, br) starts at offset br - 8q - 8: lane j
// holds row 8q + 8 - j.

// Lanes of chunk q holding rows lo <= k < hi.
inline unsigned chunk_mask(std::int64_t q, std::int64_t lo, std::int64_t hi)
{
    std::int64_t jlo = 8 * q + 9 - hi, jhi = 8 * q + 8 - lo;
    if (jlo < 0)
        jlo = 0;
    if (jhi > 7)
        jhi = 7;
    if (jlo > jhi)
        return 0;
    return ((2u << jhi) - 1u) & ~((1u << jlo) - 1u);
}

template <class V>
void t_accumulate(double *lanes, const SpcholColumn &a, const SpcholColumn &b, std::int64_t lo, std::int64_t hi)
{
    if (lo >= hi)
        return;
    const std::int64_t q0 = (lo - 1) >> 3, q1 = (hi - 2) >> 3;
    V acc = V::from(lanes);
    auto chunk = [&](std::int64_t q) {
        const unsigned m = chunk_mask(q, lo, hi);
        const std::int64_t oa = a.br - 8 * q - 8, ob = b.br - 8 * q - 8;
        if (m == 0xFFu)
            acc = V::fmadd(V::load(a.base + oa), V::load(b.base + ob), acc);
        else
            acc = V::fmadd_part(V::load_part(a.base, oa, m), V::load_part(b.base, ob, m), acc, m);
    };
    chunk(q0);
    for (std::int64_t q = q0 + 1; q < q1; ++q) {
        const std::int64_t oa = a.br - 8 * q - 8, ob = b.br - 8 * q - 8;
        acc = V::fmadd(V::load(a.base + oa), V::load(b.base + ob), acc);
    }
    if (q1 > q0)
        chunk(q1);
    acc.to(lanes);
}

// b ascending: row k at x[k - x0]; chunk q holds rows 8q + 1 .. 8q + 8 at
// x[8q + 1 - x0 ..], lane j the element 7 - j.
template <class V>
void t_accumulate_ascending(double *lanes, const SpcholColumn &a, const double *x, std::int64_t x0, std::int64_t lo,
                            std::int64_t hi)
{
    if (lo >= hi)
        return;
    const std::int64_t q0 = (lo - 1) >> 3, q1 = (hi - 2) >> 3;
    V acc = V::from(lanes);
    auto chunk = [&](std::int64_t q) {
        const unsigned m = chunk_mask(q, lo, hi);
        const std::int64_t oa = a.br - 8 * q - 8, ox = 8 * q + 1 - x0;
        if (m == 0xFFu)
            acc = V::fmadd(V::load(a.base + oa), V::load_rev(x + ox), acc);
        else
            acc = V::fmadd_part(V::load_part(a.base, oa, m), V::load_rev_part(x, ox, m), acc, m);
    };
    chunk(q0);
    for (std::int64_t q = q0 + 1; q < q1; ++q) {
        const std::int64_t oa = a.br - 8 * q - 8, ox = 8 * q + 1 - x0;
        acc = V::fmadd(V::load(a.base + oa), V::load_rev(x + ox), acc);
    }
    if (q1 > q0)
        chunk(q1);
    acc.to(lanes);
}

// rows x cols sums: entry (i, j) over max(a_lo[i], b_lo[j]) <= k < hi into
// lanes[i C + j].  The chunks before the common start of all entries are
// masked per row and column; from there on the chunks are whole up to the
// last one.
template <class V, int R, int C>
void t_tile(double *const *lanes, const SpcholColumn *a, const std::int64_t *a_lo, const SpcholColumn *b,
            const std::int64_t *b_lo, std::int64_t hi)
{
    std::int64_t a_min = a_lo[0], a_max = a_lo[0], b_min = b_lo[0], b_max = b_lo[0];
    for (int i = 1; i < R; ++i) {
        a_min = a_lo[i] < a_min ? a_lo[i] : a_min;
        a_max = a_lo[i] > a_max ? a_lo[i] : a_max;
    }
    for (int j = 1; j < C; ++j) {
        b_min = b_lo[j] < b_min ? b_lo[j] : b_min;
        b_max = b_lo[j] > b_max ? b_lo[j] : b_max;
    }
    const std::int64_t first = a_min > b_min ? a_min : b_min;
    if (first >= hi)
        return;
    const std::int64_t common = a_max > b_max ? a_max : b_max;
    V acc[R][C];
    for (int i = 0; i < R; ++i)
        for (int j = 0; j < C; ++j)
            acc[i][j] = V::from(lanes[i * C + j]);
    std::int64_t q = (first - 1) >> 3;
    // chunks that start before the common start (or hold the last row)
    for (; 8 * q + 1 < hi && 8 * q + 1 < common; ++q) {
        unsigned ma[R], mb[C];
        V vb[C];
        for (int j = 0; j < C; ++j) {
            mb[j] = chunk_mask(q, b_lo[j], hi);
            vb[j] = V::load_part(b[j].base, b[j].br - 8 * q - 8, mb[j]);
        }
        for (int i = 0; i < R; ++i) {
            ma[i] = chunk_mask(q, a_lo[i], hi);
            if (ma[i] == 0)
                continue;
            const V va = V::load_part(a[i].base, a[i].br - 8 * q - 8, ma[i]);
            for (int j = 0; j < C; ++j) {
                const unsigned m = ma[i] & mb[j];
                if (m != 0)
                    acc[i][j] = V::fmadd_part(va, vb[j], acc[i][j], m);
            }
        }
    }
    std::int64_t oa[R], ob[C];
    for (int i = 0; i < R; ++i)
        oa[i] = a[i].br - 8 * q - 8;
    for (int j = 0; j < C; ++j)
        ob[j] = b[j].br - 8 * q - 8;
    const std::int64_t full = 8 * q + 9 <= hi ? (hi - (8 * q + 1)) / 8 : 0;
    for (std::int64_t n = 0; n < full; ++n) {
        const std::int64_t step = 8 * n;
        V vb[C];
#pragma GCC unroll 8
        for (int j = 0; j < C; ++j)
            vb[j] = V::load(b[j].base + (ob[j] - step));
#pragma GCC unroll 8
        for (int i = 0; i < R; ++i) {
            const V va = V::load(a[i].base + (oa[i] - step));
#pragma GCC unroll 8
            for (int j = 0; j < C; ++j)
                acc[i][j] = V::fmadd(va, vb[j], acc[i][j]);
        }
    }
    q += full;
    if (8 * q + 1 < hi) {
        // the last chunk: rows 8q + 1 .. hi - 1
        const unsigned m = chunk_mask(q, 8 * q + 1, hi);
        V vb[C];
        for (int j = 0; j < C; ++j)
            vb[j] = V::load_part(b[j].base, b[j].br - 8 * q - 8, m);
        for (int i = 0; i < R; ++i) {
            const V va = V::load_part(a[i].base, a[i].br - 8 * q - 8, m);
            for (int j = 0; j < C; ++j)
                acc[i][j] = V::fmadd_part(va, vb[j], acc[i][j], m);
        }
    }
    for (int i = 0; i < R; ++i)
        for (int j = 0; j < C; ++j)
            acc[i][j].to(lanes[i * C + j]);
}

template <class V, int R>
void t_tile_rows(double *const *lanes, const SpcholColumn *a, const std::int64_t *a_lo, int cols,
                 const SpcholColumn *b, const std::int64_t *b_lo, std::int64_t hi)
{
    switch (cols) {
    case 1: t_tile<V, R, 1>(lanes, a, a_lo, b, b_lo, hi); break;
    case 2: t_tile<V, R, 2>(lanes, a, a_lo, b, b_lo, hi); break;
    case 3: t_tile<V, R, 3>(lanes, a, a_lo, b, b_lo, hi); break;
    case 4: t_tile<V, R, 4>(lanes, a, a_lo, b, b_lo, hi); break;
    case 5: t_tile<V, R, 5>(lanes, a, a_lo, b, b_lo, hi); break;
    default: t_tile<V, R, 6>(lanes, a, a_lo, b, b_lo, hi); break;
    }
}

template <class V>
void t_accumulate_tile(double *const *lanes, int rows, const SpcholColumn *a, const std::int64_t *a_lo, int cols,
                       const SpcholColumn *b, const std::int64_t *b_lo, std::int64_t hi)
{
    switch (rows) {
    case 1: t_tile_rows<V, 1>(lanes, a, a_lo, cols, b, b_lo, hi); break;
    case 2: t_tile_rows<V, 2>(lanes, a, a_lo, cols, b, b_lo, hi); break;
    case 3: t_tile_rows<V, 3>(lanes, a, a_lo, cols, b, b_lo, hi); break;
    default: t_tile_rows<V, 4>(lanes, a, a_lo, cols, b, b_lo, hi); break;
    }
}

// The panel sums in the form of a matrix product: accumulator (j, v) holds
// rows 8v .. 8v + 7 of the packed panel against column j, one sequential
// chain of fused multiply-adds per entry in increasing k.  Before b_top[j]
// column j contributes 0 (its data starts there).
template <class V, int R, int C>
void t_panel_tile(double *acc, std::int64_t acc_ld, const double *packed, std::int64_t packed_ld,
                  const SpcholColumn *b, const std::int64_t *b_top, std::int64_t kl, std::int64_t kh)
{
    V s[C][R];
    for (int j = 0; j < C; ++j)
        for (int v = 0; v < R; ++v)
            s[j][v] = V::from(acc + j * acc_ld + 8 * v);
    std::int64_t common = kl;
    for (int j = 0; j < C; ++j)
        common = b_top[j] > common ? b_top[j] : common;
    if (common > kh)
        common = kh;
    std::int64_t k = kl;
    for (; k < common; ++k) {
        const double *p = packed + (k - kl) * packed_ld;
        V a[R];
        for (int v = 0; v < R; ++v)
            a[v] = V::load(p + 8 * v);
        for (int j = 0; j < C; ++j) {
            const V bj = V::broadcast(k >= b_top[j] ? b[j].base[b[j].br - k] : 0.0);
            for (int v = 0; v < R; ++v)
                s[j][v] = V::fmadd(a[v], bj, s[j][v]);
        }
    }
    const double *bp[C];
    for (int j = 0; j < C; ++j)
        bp[j] = b[j].base + (b[j].br - k);
    const double *p = packed + (k - kl) * packed_ld;
    for (std::int64_t n = 0; n < kh - k; ++n) {
        V a[R];
#pragma GCC unroll 4
        for (int v = 0; v < R; ++v)
            a[v] = V::load(p + n * packed_ld + 8 * v);
#pragma GCC unroll 6
        for (int j = 0; j < C; ++j) {
            const V bj = V::broadcast(bp[j][-n]);
#pragma GCC unroll 4
            for (int v = 0; v < R; ++v)
                s[j][v] = V::fmadd(a[v], bj, s[j][v]);
        }
    }
    for (int j = 0; j < C; ++j)
        for (int v = 0; v < R; ++v)
            s[j][v].to(acc + j * acc_ld + 8 * v);
}

template <class V, int R>
void t_panel_tile_rows(double *acc, std::int64_t acc_ld, const double *packed, std::int64_t packed_ld,
                       const SpcholColumn *b, const std::int64_t *b_top, int cols, std::int64_t kl, std::int64_t kh)
{
    switch (cols) {
    case 1: t_panel_tile<V, R, 1>(acc, acc_ld, packed, packed_ld, b, b_top, kl, kh); break;
    case 2: t_panel_tile<V, R, 2>(acc, acc_ld, packed, packed_ld, b, b_top, kl, kh); break;
    case 3: t_panel_tile<V, R, 3>(acc, acc_ld, packed, packed_ld, b, b_top, kl, kh); break;
    case 4: t_panel_tile<V, R, 4>(acc, acc_ld, packed, packed_ld, b, b_top, kl, kh); break;
    case 5: t_panel_tile<V, R, 5>(acc, acc_ld, packed, packed_ld, b, b_top, kl, kh); break;
    default: t_panel_tile<V, R, 6>(acc, acc_ld, packed, packed_ld, b, b_top, kl, kh); break;
    }
}

template <class V>
void t_panel_sums(double *acc, std::int64_t acc_ld, const double *packed, std::int64_t packed_ld, int vectors,
                  const SpcholColumn *b, const std::int64_t *b_top, int cols, std::int64_t kl, std::int64_t kh)
{
    if (kl >= kh)
        return;
    switch (vectors) {
    case 1: t_panel_tile_rows<V, 1>(acc, acc_ld, packed, packed_ld, b, b_top, cols, kl, kh); break;
    case 2: t_panel_tile_rows<V, 2>(acc, acc_ld, packed, packed_ld, b, b_top, cols, kl, kh); break;
    case 3: t_panel_tile_rows<V, 3>(acc, acc_ld, packed, packed_ld, b, b_top, cols, kl, kh); break;
    default: t_panel_tile_rows<V, 4>(acc, acc_ld, packed, packed_ld, b, b_top, cols, kl, kh); break;
    }
}

// s[j] += row(k) tri[(k - tri_row0) ld + j] for k0 <= k < hi, j < count: one
// sequential chain per entry, eight entries to a vector, up to six vectors
// at a time.
template <class V>
void t_panel_row(double *s, int count, const SpcholColumn &row, const double *tri, std::int64_t ld,
                 std::int64_t tri_row0, std::int64_t k0, std::int64_t hi)
{
    if (k0 >= hi || count <= 0)
        return;
    for (int j0 = 0; j0 < count; j0 += 48) {
        const int n = count - j0 < 48 ? count - j0 : 48;
        const int vectors = (n + 7) / 8;
        V acc[6];
        for (int v = 0; v < vectors; ++v)
            acc[v] = V::load_n(s + j0 + 8 * v, n - 8 * v < 8 ? n - 8 * v : 8);
        for (std::int64_t k = k0; k < hi; ++k) {
            const V u = V::broadcast(row.base[row.br - k]);
            const double *t = tri + (k - tri_row0) * ld + j0;
            for (int v = 0; v < vectors; ++v)
                acc[v] = V::fmadd(u, V::load_n(t + 8 * v, n - 8 * v < 8 ? n - 8 * v : 8), acc[v]);
        }
        for (int v = 0; v < vectors; ++v)
            acc[v].store_n(s + j0 + 8 * v, n - 8 * v < 8 ? n - 8 * v : 8);
    }
}
