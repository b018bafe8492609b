// platform/cadhost/dxf_writer.cpp — the drawing as an ASCII DXF file.
//
// Sections TABLES (LTYPE with every linetype in use, LAYER with the colour
// negative for a layer that is off), BLOCKS and ENTITIES; no handles, no
// header, texts in UTF-8.  Each group is its code, right-aligned in three
// columns, and its value on the next line; reals with 12 significant digits.
// An LWPOLYLINE is written as POLYLINE, a VERTEX per point (with its bulge)
// and SEQEND, which every DXF reader knows.  Angles (groups 50-58), radians
// in the host's lists, are written in degrees as DXF has them.
#include <cstdio>
#include <fstream>
#include <set>

#include "platform/cadhost/host_state.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct DxfOut {
    std::ofstream &out;

    void group(int code, const std::string &value)
    {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%3d", code);
        out << buf << '\n' << value << '\n';
    }
    void text(int code, const std::wstring &value) { group(code, narrow(value)); }
    void real(int code, double value)
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.12g", value == 0.0 ? 0.0 : value);
        group(code, buf);
    }
    void integer(int code, long value) { group(code, std::to_string(value)); }
    void point(int code, const HostPoint &p)
    {
        real(code, p.x);
        real(code + 10, p.y);
        real(code + 20, p.z);
    }
};

// Writes one group of an entity's list (the layer and type are written by
// the caller).
void item(DxfOut &d, const DataItem &i)
{
    switch (i.kind) {
    case ValueKind::Text: d.text(i.code, i.text); break;
    case ValueKind::Short:
    case ValueKind::Long: d.integer(i.code, i.integer); break;
    case ValueKind::Real:
        // Angles travel in radians and are stored in degrees.
        d.real(i.code, i.code >= 50 && i.code <= 58 ? i.real * 180.0 / kPi : i.real);
        break;
    case ValueKind::Point2:
    case ValueKind::Point3: d.point(i.code, i.point); break;
    default: break;
    }
}

void entity(DxfOut &d, const std::wstring &type, const DataList &data)
{
    const DataItem *layer = find_data(data, 8);
    if (type == L"LWPOLYLINE") {
        const DataItem *flags = find_data(data, 70);
        d.group(0, "POLYLINE");
        d.text(8, layer->text);
        d.integer(66, 1);
        d.point(10, HostPoint{});
        d.integer(70, flags && (flags->integer & 1) ? 1 : 0);
        bool open = false;
        for (const DataItem &i : data) {
            if (i.code == 10) {
                d.group(0, "VERTEX");
                d.text(8, layer->text);
                d.point(10, i.point);
                open = true;
            } else if (i.code == 42 && open) {
                d.real(42, i.real);
            }
        }
        d.group(0, "SEQEND");
        d.text(8, layer->text);
        return;
    }
    d.text(0, type);
    d.text(8, layer->text);
    for (const DataItem &i : data)
        if (i.code != 0 && i.code != 8)
            item(d, i);
}

} // namespace

bool cadhost_write_dxf(const std::string &path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    DxfOut d{out};
    const Drawing &dr = host_state().drawing;

    d.group(0, "SECTION");
    d.group(2, "TABLES");
    std::set<std::wstring> linetypes;
    for (const HostLayer &l : dr.layers)
        linetypes.insert(upper_name(l.linetype));
    d.group(0, "TABLE");
    d.group(2, "LTYPE");
    d.integer(70, static_cast<long>(linetypes.size()));
    for (const std::wstring &t : linetypes) {
        d.group(0, "LTYPE");
        d.text(2, t);
        d.integer(70, 0);
        d.group(3, t == L"CONTINUOUS" ? "Solid line" : "");
        d.integer(72, 65);
        d.integer(73, 0);
        d.real(40, 0.0);
    }
    d.group(0, "ENDTAB");
    d.group(0, "TABLE");
    d.group(2, "LAYER");
    d.integer(70, static_cast<long>(dr.layers.size()));
    for (const HostLayer &l : dr.layers) {
        d.group(0, "LAYER");
        d.text(2, l.name);
        d.integer(70, 0);
        d.integer(62, l.on ? l.colour : -l.colour);
        d.text(6, upper_name(l.linetype));
    }
    d.group(0, "ENDTAB");
    d.group(0, "ENDSEC");

    d.group(0, "SECTION");
    d.group(2, "BLOCKS");
    for (const HostBlock &b : dr.blocks) {
        d.group(0, "BLOCK");
        d.text(8, L"0");
        d.text(2, b.name);
        d.integer(70, b.flags);
        d.point(10, b.base);
        d.text(3, b.name);
        for (const DataList &l : b.entities)
            entity(d, find_data(l, 0)->text, l);
        d.group(0, "ENDBLK");
        d.text(8, L"0");
    }
    d.group(0, "ENDSEC");

    d.group(0, "SECTION");
    d.group(2, "ENTITIES");
    for (const HostEntity &e : dr.entities)
        if (!e.deleted)
            entity(d, e.type, e.data);
    d.group(0, "ENDSEC");
    d.group(0, "EOF");
    out.flush();
    return static_cast<bool>(out);
}
