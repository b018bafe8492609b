// solver/frame/units.h — the unit-system table: the names of 24 physical
// quantities in each of ten unit systems.
//
// The solver never converts numbers; a job is computed in the one system of
// units chosen by GLV[20], and texts the solver writes name the units of what
// they print from this table.  System 0 has only empty names and stands for
// a GLV[20] outside 1 to 9.  Names are bytes of the Windows ANSI code page
// (the degree sign of "°C" is the single byte 0xB0), kept as they are in the
// job's listings.
#pragma once

// Quantity numbers of the names that the reports read.
constexpr int kUnitForce = 8;
constexpr int kUnitMass = 14;

// Allocates the UnitSystemTable (10 x 24 zeroed fields of kUnitNameSize
// bytes; system s, quantity q at field s * 24 + (q - 1)), fills it and stores
// it as run_context.units_table, freeing a table left by an earlier run.  An
// allocation failure ends the run through the allocation's error path.
void init_unit_systems();

// Points run_context.current_units at system GLV[20] of run_context.glv when
// 1 <= GLV[20] <= 9, else at system 0.  Needs the table.
void select_unit_system();

// The name of quantity q (1 to 24) in the current system: current_units plus
// (q - 1) x kUnitNameSize bytes.
const char *current_unit_name(int q);

// Frees the table at the job finish and clears units_table and
// current_units.
void free_unit_systems();
