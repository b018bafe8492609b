// solver/frame/units.cpp — init_unit_systems and the selection of the job's
// unit system.
//
// The table is one zeroed block of 10 x 24 x 41 bytes (owned by RunContext),
// filled from the constant names below, row by quantity, column by system
// 1 to 9: 1 N and mm, 2 kN and cm, 3 N and m, 4 N and cm, 5 kN and mm, 6 kN
// and m, 7 daN and mm, 8 daN and cm, 9 daN and m; seconds throughout.  A power
// of ten in front of a name gives the system's unit against the SI unit.
#include "solver/frame/units.h"

#include "common/memory.h"
#include "solver/frame/run_context.h"

#include <cstring>

// Names by quantity (1 to 24) and system (1 to 9).
static const char *const kUnitNames[kUnitQuantities][kUnitSystems - 1] = {
    // 1 length
    {"mm", "cm", "m", "cm", "mm", "m", "mm", "cm", "m"},
    // 2 angle
    {"rad", "rad", "rad", "rad", "rad", "rad", "rad", "rad", "rad"},
    // 3 stress and pressure
    {"N/mm2", "kN/cm2", "N/m2", "N/cm2", "kN/mm2", "kN/m2", "daN/mm2", "daN/cm2", "daN/m2"},
    // 4 density
    {"1E12kg/m3", "1E11kg/m3", "kg/m3", "1E8kg/m3", "1E15kg/m3", "1E3kg/m3", "1E13kg/m3", "1E9kg/m3", "1E1kg/m3"},
    // 5 thermal expansion coefficient
    {"1/K", "1/K", "1/K", "1/K", "1/K", "1/K", "1/K", "1/K", "1/K"},
    // 6 thermal conductivity
    {"W/(m*K)", "1E3W/(m*K)", "W/(m*K)", "W/(m*K)", "1E3W/(m*K)", "1E3W/(m*K)", "1E1W/(m*K)", "1E1W/(m*K)",
     "1E1W/(m*K)"},
    // 7 specific heat capacity
    {"1E-6J/(kg*K)", "1E-4J/(kg*K)", "J/(kg*K)", "1E-4J/(kg*K)", "1E-6J/(kg*K)", "J/(kg*K)", "1E-6J/(kg*K)",
     "1E-4J/(kg*K)", "J/(kg*K)"},
    // 8 force
    {"N", "kN", "N", "N", "kN", "kN", "daN", "daN", "daN"},
    // 9 moment
    {"Nmm", "kNcm", "Nm", "Ncm", "kNmm", "kNm", "daNmm", "daNcm", "daNm"},
    // 10 temperature: degrees Celsius (byte 0xB0, then C) in system 1 only
    {"\xB0" "C", "K", "K", "K", "K", "K", "K", "K", "K"},
    // 11 force per length
    {"N/mm", "kN/cm", "N/m", "N/cm", "kN/mm", "kN/m", "daN/mm", "daN/cm", "daN/m"},
    // 12 moment per length
    {"Nmm/mm", "kNcm/cm", "Nm/m", "Ncm/cm", "kNmm/mm", "kNm/m", "daNmm/mm", "daNcm/cm", "daNm/m"},
    // 13 frequency
    {"Hz", "Hz", "Hz", "Hz", "Hz", "Hz", "Hz", "Hz", "Hz"},
    // 14 mass
    {"1E3kg", "1E5kg", "kg", "1E2kg", "1E6kg", "1E3kg", "1E4kg", "1E3kg", "1E1kg"},
    // 15 acceleration
    {"mm/s2", "cm/s2", "m/s2", "cm/s2", "mm/s2", "m/s2", "mm/s2", "cm/s2", "m/s2"},
    // 16 angular velocity
    {"rad/s", "rad/s", "rad/s", "rad/s", "rad/s", "rad/s", "rad/s", "rad/s", "rad/s"},
    // 17 angular acceleration
    {"rad/s2", "rad/s2", "rad/s2", "rad/s2", "rad/s2", "rad/s2", "rad/s2", "rad/s2", "rad/s2"},
    // 18 volume
    {"mm3", "cm3", "m3", "cm3", "mm3", "m3", "mm3", "cm3", "m3"},
    // 19 heat transfer coefficient
    {"1E3W/(m2*K)", "1E5W/(m2*K)", "W/(m2*K)", "1E2W/(m2*K)", "1E6W/(m2*K)", "1E3W/(m2*K)", "1E4W/(m2*K)",
     "1E3W/(m2*K)", "1E1W/(m2*K)"},
    // 20 heat flow
    {"1E-3W", "1E1W", "W", "1E-2W", "W", "1E3W", "1E-2W", "1E-1W", "1E1W"},
    // 21 energy
    {"1E-3J", "1E1J", "J", "1E-2J", "J", "1E3J", "1E-2J", "1E-1J", "1E1J"},
    // 22 mass moment of inertia
    {"1E-3kg*m2", "1E1kg*m2", "kg*m2", "1E-2kg*m2", "kg*m2", "1E3kg*m2", "1E-2kg*m2", "1E-1kg*m2", "1E1kg*m2"},
    // 23 velocity
    {"mm/s", "cm/s", "m/s", "cm/s", "mm/s", "m/s", "mm/s", "cm/s", "m/s"},
    // 24 heat flux
    {"1E3W/m2", "1E5W/m2", "W/m2", "1E2W/m2", "1E6W/m2", "1E3W/m2", "1E4W/m2", "1E3W/m2", "1E1W/m2"},
};

void init_unit_systems()
{
    free_unit_systems();
    char *table = static_cast<char *>(private_calloc(kUnitSystems * kUnitQuantities, kUnitNameSize));
    if (!table)
        return;   // only when the installed error routine returns
    // -- systems 1 to 9; system 0 stays all empty --
    for (int s = 1; s < kUnitSystems; ++s) {
        for (int q = 1; q <= kUnitQuantities; ++q) {
            const char *name = kUnitNames[q - 1][s - 1];
            // every name is at most 40 characters: it fits with its NUL
            std::memcpy(table + (s * kUnitQuantities + (q - 1)) * kUnitNameSize, name, std::strlen(name));
        }
    }
    run_context.units_table = table;
}

void select_unit_system()
{
    int system = run_context.glv[20];
    if (system < 1 || system > 9)
        system = 0;
    run_context.current_units = run_context.units_table
        ? run_context.units_table + system * kUnitQuantities * kUnitNameSize
        : nullptr;
}

const char *current_unit_name(int q)
{
    return run_context.current_units + (q - 1) * kUnitNameSize;
}

void free_unit_systems()
{
    private_free(run_context.units_table);
    run_context.units_table = nullptr;
    run_context.current_units = nullptr;
}
