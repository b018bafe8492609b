// platform/cadhost/objects.cpp — entities read as objects: the object id of
// an entity, opening and closing it for reading, and what an open
// LWPOLYLINE holds (vertices, segment kinds, circular arcs, extents).
//
// The object id of an entity is its entity name.  A scripted fault
// (cadhost_fail_next_object_read) makes the next call of its step fail
// once, recorded as a note.
#include <cmath>

#include "platform/cadhost/geometry.h"
#include "platform/cadhost/host_state.h"

namespace {

// True (and the fault used up) when the next read of this step is to fail.
bool fault_now(ObjectReadFault step, const char *what)
{
    HostState &s = host_state();
    // A fault armed for another step stays armed: one set for Extents survives the open and
    // segment calls that come before the extents call.
    if (!s.object_fault || *s.object_fault != step)
        return false;
    s.object_fault.reset();
    record("note", std::string("object read failed as scripted: ") + what);
    return true;
}

// The handle maps to an entity name and not to a pointer, so the entity is looked up afresh on
// each call. The result is null for an unknown or closed handle, and also when live_entity no
// longer finds the entity.
const HostEntity *open_entity(ObjectHandle object)
{
    const auto &open = host_state().open_objects;
    auto it = open.find(object);
    return it == open.end() ? nullptr : live_entity(it->second);
}

// The two vectors run in parallel: bulges[k] belongs to the segment that starts at vertices[k].
// Each query rebuilds this copy from the entity's data list, so nothing here outlives the call.
struct PolylineData {
    std::vector<HostPoint> vertices;
    std::vector<double> bulges;
    bool closed = false;
};

// The polyline's vertices and bulges; false for an object that is no open
// LWPOLYLINE.
bool polyline_of(ObjectHandle object, PolylineData &p)
{
    const HostEntity *e = open_entity(object);
    if (!e || e->type != L"LWPOLYLINE")
        return false;
    // A bulge item follows its vertex in the list. Each 10 therefore adds a vertex with bulge 0
    // and a later 42 overwrites the last one: 10, 10, 42 (1.0), 10 gives bulges 0, 1, 0. A 42
    // ahead of the first vertex is ignored.
    for (const DataItem &d : e->data) {
        if (d.code == 10) {
            p.vertices.push_back(d.point);
            p.bulges.push_back(0.0);
        } else if (d.code == 42 && !p.bulges.empty()) {
            p.bulges.back() = d.real;
        }
    }
    const DataItem *flags = find_data(e->data, 70);
    p.closed = flags && (flags->integer & 1);
    return true;
}

// The kind of segment k, and its end vertex when it has one.
SegmentKind kind_of(const PolylineData &p, std::size_t k, std::size_t &next)
{
    // The caller must have checked k with vertex_in, which also rules out n = 0 for the modulo
    // below. With 4 vertices, k = 3 has no segment when the polyline is open and leads back to
    // vertex 0 when it is closed.
    const std::size_t n = p.vertices.size();
    if (k + 1 == n && !p.closed)
        return SegmentKind::Other;
    next = (k + 1) % n;
    const HostPoint &a = p.vertices[k], &b = p.vertices[next];
    // Coincident ends count as Other even with a bulge, so host_polyline_arc never passes a chord
    // of zero length to bulge_arc.
    if (a.x == b.x && a.y == b.y)
        return SegmentKind::Other;
    return p.bulges[k] != 0.0 ? SegmentKind::Arc : SegmentKind::Line;
}

bool vertex_in(const PolylineData &p, int vertex)
{
    return vertex >= 0 && static_cast<std::size_t>(vertex) < p.vertices.size();
}

} // namespace

// A single fault is held, so arming a second one replaces the first if that has not struck yet.
void cadhost_fail_next_object_read(ObjectReadFault fault)
{
    host_state().object_fault = fault;
}

int host_get_object_id(EntityName entity, ObjectId &id)
{
    id = 0;
    if (fault_now(ObjectReadFault::ObjectId, "object id"))
        return RTERROR;
    const HostEntity *e = live_entity(entity);
    // An entity that has an owner gets no object id, even when it is live.
    if (!e || e->owner != 0)
        return RTERROR;
    id = e->id;
    return RTNORM;
}

int host_open_object(ObjectId id, ObjectHandle &object)
{
    object = 0;
    if (fault_now(ObjectReadFault::Open, "open"))
        return RTERROR;
    if (!live_entity(id))
        return RTERROR;
    HostState &s = host_state();
    // Handles count up from 1, which leaves 0 to mean no object. Opening the same entity twice
    // gives two handles, and each must be closed by itself.
    object = s.next_object++;
    s.open_objects[object] = id;
    return RTNORM;
}

int host_close_object(ObjectHandle object)
{
    // The entity itself is not looked up, so a handle can still be closed after its entity is
    // gone. Closing a handle twice gives RTERROR the second time.
    return host_state().open_objects.erase(object) == 1 ? RTNORM : RTERROR;
}

std::wstring host_object_type(ObjectHandle object)
{
    const HostEntity *e = open_entity(object);
    return e ? e->type : std::wstring();
}

int host_polyline_is_closed(ObjectHandle object, bool &closed)
{
    PolylineData p;
    if (!polyline_of(object, p))
        return RTERROR;
    closed = p.closed;
    return RTNORM;
}

int host_polyline_vertex_count(ObjectHandle object, int &count)
{
    PolylineData p;
    if (!polyline_of(object, p))
        return RTERROR;
    count = static_cast<int>(p.vertices.size());
    return RTNORM;
}

int host_polyline_point(ObjectHandle object, int vertex, HostPoint &point)
{
    PolylineData p;
    // The fault is tested first, so it is used up even when the handle or the vertex would have
    // been refused anyway.
    if (fault_now(ObjectReadFault::Segment, "vertex point") || !polyline_of(object, p) || !vertex_in(p, vertex))
        return RTERROR;
    point = p.vertices[static_cast<std::size_t>(vertex)];
    point.z = 0.0;
    return RTNORM;
}

int host_polyline_segment_kind(ObjectHandle object, int vertex, SegmentKind &kind)
{
    PolylineData p;
    if (fault_now(ObjectReadFault::Segment, "segment kind") || !polyline_of(object, p) || !vertex_in(p, vertex))
        return RTERROR;
    // kind_of needs somewhere to put the end vertex, which is not used here. The last vertex of an
    // open polyline is still a valid question, answered with Other and RTNORM.
    std::size_t next = 0;
    kind = kind_of(p, static_cast<std::size_t>(vertex), next);
    return RTNORM;
}

int host_polyline_arc(ObjectHandle object, int vertex, HostCircularArc &arc)
{
    PolylineData p;
    if (fault_now(ObjectReadFault::Segment, "arc") || !polyline_of(object, p) || !vertex_in(p, vertex))
        return RTERROR;
    const auto k = static_cast<std::size_t>(vertex);
    std::size_t next = 0;
    // This test also guarantees that next has been set before it is used as an index below.
    if (kind_of(p, k, next) != SegmentKind::Arc)
        return RTERROR;
    const double b = p.bulges[k];
    const HostPoint &from = p.vertices[k];
    const ArcPiece piece = bulge_arc(from, p.vertices[next], b);
    arc.centre = {piece.centre.x, piece.centre.y, 0.0};
    arc.radius = piece.radius;
    // Angles are measured from the reference vector, which runs from the centre to the start
    // vertex, so the arc starts at 0. The sign of the bulge shows in the normal. From (0,0) to
    // (10,0) with bulge 1 the centre is (5,0), the radius 5, the reference (-5,0) and the normal
    // +Z.
    arc.start_angle = 0.0;
    arc.end_angle = piece.sweep;
    arc.normal = {0.0, 0.0, b > 0.0 ? 1.0 : -1.0};
    arc.reference = {from.x - piece.centre.x, from.y - piece.centre.y, 0.0};
    return RTNORM;
}

int host_object_extents(ObjectHandle object, HostPoint &min, HostPoint &max)
{
    if (fault_now(ObjectReadFault::Extents, "extents"))
        return RTERROR;
    const HostEntity *e = open_entity(object);
    Box box;
    // The type is not checked here: whatever entity yields a shape with extents is answered,
    // flattened to z = 0.
    if (!e || !shape_extents(entity_shape(*e), box))
        return RTERROR;
    min = {box.x1, box.y1, 0.0};
    max = {box.x2, box.y2, 0.0};
    return RTNORM;
}
