// solver/frame/exports.cpp — the two functions the library exports by name
// (solvix and GetDllVersion); everything else of the library is hidden.
