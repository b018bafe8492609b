// platform/cadhost/data_list.h — the values that cross between the CAD host
// and its plug-in: points, entity and selection names, and data lists.
//
// A data list is a sequence of (group code, typed value) items, as the host
// describes entities, table entries and selection filters.  The group code
// decides the value's kind (DXF ranges): 0-9 and -4 text, 10-39 points, 40-59
// reals, 60-79 16-bit integers, 90-99 32-bit integers, -1 and -2 entity
// names.  Lists are plain vectors: whoever holds one owns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HostPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

using EntityName = std::int64_t;      // 1, 2, ... in creation order; 0 = none
using SelectionName = std::int64_t;   // a selection set held by the host; 0 = none
using WindowHandle = std::int64_t;    // a window of the host; 0 = none
using ModuleHandle = std::int64_t;    // a loaded module; 0 = none

enum class ValueKind { None, Text, Short, Long, Real, Point2, Point3, Entity };

struct DataItem {
    int code = 0;                   // group code
    ValueKind kind = ValueKind::None;
    std::wstring text;              // Text
    std::int32_t integer = 0;       // Short (16-bit range), Long
    double real = 0.0;              // Real
    HostPoint point;                // Point2 (z = 0), Point3
    EntityName entity = 0;          // Entity
};

using DataList = std::vector<DataItem>;

DataItem data_text(int code, const std::wstring &text);
DataItem data_short(int code, int value);
DataItem data_long(int code, std::int32_t value);
DataItem data_real(int code, double value);
DataItem data_point2(int code, double x, double y);
DataItem data_point3(int code, double x, double y, double z);
DataItem data_entity(int code, EntityName entity);

// The first item of the code, or nullptr.
const DataItem *find_data(const DataList &list, int code);
DataItem *find_data(DataList &list, int code);

// The value kind a group code carries (ValueKind::None for codes outside
// the ranges above).
ValueKind kind_of_group_code(int code);

// True when the item's kind suits its code (a 2D point for a point code too).
bool data_item_fits_code(const DataItem &item);
