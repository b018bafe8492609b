// platform/cadhost/data_list.cpp — data-list items and the kinds their group
// codes carry.
#include "platform/cadhost/data_list.h"

// Builds typed list items, finds them by group code and tests whether kind and code agree. The
// builders fill only the value field that belongs to their kind and take any code as given.
// Agreement is tested separately: data_item_fits_code compares the item with what
// kind_of_group_code returns.
DataItem data_text(int code, const std::wstring &text)
{
    DataItem d;
    d.code = code;
    d.kind = ValueKind::Text;
    d.text = text;
    return d;
}

DataItem data_short(int code, int value)
{
    DataItem d;
    d.code = code;
    d.kind = ValueKind::Short;
    // Stored without narrowing, so 40000 stays 40000 here and fails the 16-bit range test in
    // data_item_fits_code.
    d.integer = value;
    return d;
}

DataItem data_long(int code, std::int32_t value)
{
    DataItem d;
    d.code = code;
    d.kind = ValueKind::Long;
    d.integer = value;
    return d;
}

DataItem data_real(int code, double value)
{
    DataItem d;
    d.code = code;
    d.kind = ValueKind::Real;
    d.real = value;
    return d;
}

DataItem data_point2(int code, double x, double y)
{
    DataItem d;
    d.code = code;
    d.kind = ValueKind::Point2;
    d.point = {x, y, 0.0};
    return d;
}

DataItem data_point3(int code, double x, double y, double z)
{
    DataItem d;
    d.code = code;
    d.kind = ValueKind::Point3;
    d.point = {x, y, z};
    return d;
}

DataItem data_entity(int code, EntityName entity)
{
    DataItem d;
    d.code = code;
    d.kind = ValueKind::Entity;
    d.entity = entity;
    return d;
}

// Where a code repeats, as 10 does for LWPOLYLINE vertices, later items need a loop of their own.
// The pointer dangles once the list reallocates.
const DataItem *find_data(const DataList &list, int code)
{
    for (const DataItem &d : list)
        if (d.code == code)
            return &d;
    return nullptr;
}

DataItem *find_data(DataList &list, int code)
{
    for (DataItem &d : list)
        if (d.code == code)
            return &d;
    return nullptr;
}

ValueKind kind_of_group_code(int code)
{
    if (code == -1 || code == -2)
        return ValueKind::Entity;
    if (code == -4 || (code >= 0 && code <= 9))
        return ValueKind::Text;
    if (code >= 10 && code <= 39)
        return ValueKind::Point3;
    if (code >= 40 && code <= 59)
        return ValueKind::Real;
    if (code >= 60 && code <= 79)
        return ValueKind::Short;
    if (code >= 90 && code <= 99)
        return ValueKind::Long;
    // Codes in the gaps, such as -3 or 80-89, end here, and data_item_fits_code then rejects them
    // whatever the item's kind.
    return ValueKind::None;
}

bool data_item_fits_code(const DataItem &item)
{
    const ValueKind want = kind_of_group_code(item.code);
    if (want == ValueKind::None)
        return false;
    if (want == ValueKind::Point3)
        return item.kind == ValueKind::Point3 || item.kind == ValueKind::Point2;
    if (want == ValueKind::Short)
        return item.kind == ValueKind::Short && item.integer >= -32768 && item.integer <= 32767;
    // No widening: a Short under code 90 fails, although its value would fit a Long.
    return item.kind == want;
}
