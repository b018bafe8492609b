// common/file_names.cpp — key split, per-folder key-to-name tables and the
// path builders of the job folder tree.
//
// The tables list the base keys of each sub-folder.  A file name is the base
// key in lower case unless the row gives another name; every table also maps
// the empty base key to the empty name.  Lookups compare exactly against the
// upper-cased base key.
#include "common/file_names.h"

#include "common/error_routine.h"

#include <cctype>
#include <cstdio>
#include <sys/stat.h>

namespace {

// One row of a key-to-name table. Two kinds of name are told apart: nullptr asks build_with_lookup
// to lower-case the key, while a string is used letter for letter, which is how mixed-case or
// shortened names such as tprd come about.
struct KeyRow {
    // make_basename upper-cases the caller's key before the exact comparison, so a row with a
    // lower-case letter here would never match.
    const char *key;    // base key, upper case
    const char *name;   // file name, or nullptr for the key in lower case
};

// clang-format off
const KeyRow input_table[] = {
    {"GLV", nullptr}, {"HDR", nullptr}, {"CR", nullptr}, {"E", nullptr}, {"IDX", nullptr},
    {"MP", nullptr}, {"GP", nullptr}, {"SUP", nullptr}, {"LI", nullptr}, {"F", nullptr},
    {"SW", nullptr}, {"PRESD", nullptr}, {"P", nullptr}, {"LINE", nullptr}, {"TEMP", nullptr},
    {"_TEMP", nullptr}, {"REM", nullptr}, {"THLI", nullptr}, {"CF", nullptr}, {"TT_TIMES", nullptr},
    {"TPRESD", "tprd"}, {"TFLUID", "tfld"}, {"NFLUX", nullptr}, {"NMASS", nullptr}, {"SHIFT", nullptr},
    {"STFPART", nullptr}, {"GRINDEX", nullptr}, {"COMPDEF.TXT", nullptr}, {"AVDEF.TXT", nullptr},
    {"WELDDEF.TXT", nullptr}, {"WELDDEF_EX.TXT", nullptr}, {"WELDRUN_EX.TXT", nullptr},
    {"CONTDEF.TXT", nullptr}, {"BEAMSTAT.TXT", nullptr}, {"FATMAT.TXT", nullptr}, {"CONTF", nullptr},
    {"TEMPS", nullptr}, {"LAMBDA", nullptr}, {"DYNRESPINFO.TXT", "DynRespInfo.txt"},
    {"PARTFAT_BEAMINFO.TXT", nullptr}, {"SECONDORDERINFO.TXT", "SecondOrderInfo.txt"}, {"IDL", nullptr},
    {"RA", nullptr}, {"", ""},
};

// Keys with digits inside, such as STAT_2ND or USER1.TXT, need their own full rows: they end in a
// letter, so make_basename takes no number from them and looks up the whole text.
const KeyRow results_table[] = {
    {"DEFPLOT", nullptr}, {"DISPLS", nullptr}, {"FREELIST", nullptr}, {"STR", nullptr},
    {"SUP_REAC", nullptr}, {"PRD_REAC", nullptr}, {"EIGVAL", nullptr}, {"VECTORS", nullptr},
    {"DEFPLOTD", nullptr}, {"SUP_RDY", nullptr}, {"PRD_RDY", nullptr}, {"AV", nullptr}, {"DYNRES", nullptr},
    {"STAT", nullptr}, {"PARTRES", nullptr}, {"STATMAX.TXT", nullptr}, {"DYNMAX.TXT", nullptr},
    {"WELDFAT.TXT", nullptr}, {"PARTFAT.TXT", nullptr}, {"ADDF", nullptr}, {"CONTF.TXT", nullptr},
    {"BS_DOKU.TXT", nullptr}, {"BS_SHORT.TXT", nullptr}, {"BS_SHORT_EX.TXT", nullptr},
    {"SWELDFAT.TXT", nullptr}, {"SSWELDFAT.TXT", nullptr}, {"ADDWELDFAT.TXT", nullptr}, {"EFAV", nullptr},
    {"WELDSTAT.TXT", nullptr}, {"WSTAT", nullptr}, {"SUMMRES.TXT", nullptr}, {"ALPHACR.TXT", nullptr},
    {"DYNRESPDATA1.TXT", "DynRespData1.txt"}, {"DYNRESPDATA2.TXT", "DynRespData2.txt"},
    {"STATEX", nullptr}, {"MIF", nullptr}, {"GEF", nullptr}, {"DYNRES_2ND", nullptr}, {"STAT_2ND", nullptr},
    {"STATEX_2ND", nullptr}, {"PARTRES_2ND", nullptr}, {"STATMAX_2ND.TXT", nullptr},
    {"DYNMAX_2ND.TXT", nullptr}, {"WELDFAT_2ND.TXT", nullptr}, {"PARTFAT_2ND.TXT", nullptr},
    {"BS_DOKU_2ND.TXT", nullptr}, {"BS_SHORT_2ND.TXT", nullptr}, {"BS_SHORT_EX_2ND.TXT", nullptr},
    {"SWELDFAT_2ND.TXT", nullptr}, {"SSWELDFAT_2ND.TXT", nullptr}, {"ADDWELDFAT_2ND.TXT", nullptr},
    {"PARTRES_EX", nullptr}, {"PARTRES_EX_2ND", nullptr}, {"PARTFAT_EX.TXT", nullptr},
    {"PARTFAT_EX_2ND.TXT", nullptr}, {"USER1.TXT", nullptr}, {"", ""},
};

// Several keys here are prefixes of others (DEFPLOT, DEFPLOTB, DEFPLOTB_I). Row order does not
// matter for them because the whole base key is compared, not its beginning.
const KeyRow nlresults_table[] = {
    {"DEFPLOTB_I", nullptr}, {"DISPLS", nullptr}, {"FREELIST", nullptr}, {"STR", nullptr}, {"PSTR", nullptr},
    {"CSTR", nullptr}, {"SUP_REAC", nullptr}, {"PRD_REAC", nullptr}, {"EIGVAL", nullptr}, {"VECTORS", nullptr},
    {"DEFPLOTB", nullptr}, {"SUP_RDY", nullptr}, {"PRD_RDY", nullptr}, {"PAV", nullptr}, {"CAV", nullptr},
    {"DYNRES", nullptr}, {"STAT", nullptr}, {"PARTRES", nullptr}, {"STATMAX.TXT", nullptr},
    {"DYNMAX.TXT", nullptr}, {"WELDFAT.TXT", nullptr}, {"PARTFAT.TXT", nullptr}, {"ADDF", nullptr},
    {"CONTF.TXT", nullptr}, {"BS_DOKU.TXT", nullptr}, {"BS_SHORT.TXT", nullptr}, {"SWELDFAT.TXT", nullptr},
    {"EFAV", nullptr}, {"WELDSTAT.TXT", nullptr}, {"WSTAT", nullptr}, {"VECTORSB_I", nullptr},
    {"VECTORSB", nullptr}, {"LAMBDA_KRIT_I", nullptr}, {"LAMBDA_KRIT", nullptr}, {"DEFPLOT", nullptr},
    {"ITERINFO", nullptr}, {"", ""},
};

// The COOR and DEFL rows serve numbered keys: COOR0 splits into COOR and 0, finds the COOR row and
// becomes coor0. Names given explicitly keep their capitals, for example DeflLinStruct.
const KeyRow linbresults_table[] = {
    {"DEFLLINSTRUCT", "DeflLinStruct"}, {"DEFLT", nullptr}, {"DEFL0", nullptr}, {"COORT", nullptr},
    {"COOR0", nullptr}, {"COOR", nullptr}, {"DEFL", nullptr}, {"ITERINFO2NDSTRUCT.TXT", "IterInfo2ndStruct.txt"},
    {"DISPLS", nullptr}, {"STR", nullptr}, {"DEFPLOT", nullptr}, {"SUP_REAC", nullptr}, {"PRD_REAC", nullptr},
    {"AV", nullptr}, {"GEF", nullptr}, {"MP_INIT", nullptr}, {"MP_CURRENT", nullptr}, {"GP_INIT", nullptr},
    {"GP_CURRENT", nullptr}, {"DEFPLOTB", nullptr}, {"VECTORSB", nullptr}, {"LAMBDA_KRIT", nullptr},
    {"LAMBDA_KRIT.TXT", nullptr}, {"DEFMODE", "DefMode"}, {"BASESTR", "BaseStr"},
    {"BASESTRLINSTRUCT", "BaseStrLinStruct"}, {"", ""},
};

const KeyRow thres_table[] = {
    {"FREELIST", nullptr}, {"TEMPS", nullptr}, {"TPLOT", nullptr}, {"QCONV", nullptr},
    {"PRD_REAC", nullptr}, {"EFLX", nullptr}, {"FAV", nullptr}, {"", ""},
};

// Numbered keys share one row here: GLOBAL_K3 is looked up as GLOBAL_K and gets its 3 back after
// the lookup.
const KeyRow stiff_table[] = {
    {"DIAG", nullptr}, {"FREELIST", nullptr}, {"GLOBAL_K", nullptr}, {"KCOLS", nullptr}, {"SUPST", nullptr},
    {"LOADS", nullptr}, {"KDIAG", nullptr}, {"MASS", nullptr}, {"PRDST", nullptr}, {"DIAG_STU", nullptr},
    {"VECTORS", nullptr}, {"VECTORSY", nullptr}, {"VECTORSYQ", nullptr}, {"IVECTORS", nullptr},
    {"PARTINFO", nullptr}, {"GLOBAL_KNL", nullptr}, {"TMPDISPLS", nullptr}, {"ELEM_K", nullptr},
    {"ELEM_KNL", nullptr}, {"COMP_K", nullptr}, {"COMP_KNL", nullptr}, {"COMP_KE", nullptr},
    {"COMP_KG", nullptr}, {"COMP_P", nullptr}, {"SCALE", nullptr}, {"M_DISPLAY", nullptr},
    {"BAND_COMP_K", nullptr}, {"HEIGHTS_SPCHOL", nullptr}, {"WIDTHS_SPCHOL", nullptr},
    {"GLOBAL_K_SPCHOL", nullptr}, {"ADDRESS_SPCHOL", nullptr}, {"TMP_SPCHOL", nullptr},
    {"CONTINFO", nullptr}, {"CONTDEFL", nullptr}, {"", ""},
};

const KeyRow thstiff_table[] = {
    {"FREELIST", nullptr}, {"KCOLS", nullptr}, {"DIAG", nullptr}, {"GLOBAL_K", nullptr}, {"LOADS", nullptr},
    {"CAPACITY", nullptr}, {"PRDST", nullptr}, {"PARTINFO", nullptr}, {"", ""},
};

const KeyRow thincr_table[] = {{"TEMPST", nullptr}, {"CTIME", nullptr}, {"", ""}};

const KeyRow incr_table[] = {
    {"COORT", nullptr}, {"DEFLT", nullptr}, {"ELOADS", nullptr}, {"ELOADST", nullptr}, {"ILOADS", nullptr},
    {"LAMBDA_SP", nullptr}, {"EINCREMENT", nullptr}, {"DELTA_U", nullptr}, {"NORM_U", nullptr},
    {"DEFLTMINUS", nullptr}, {"ELOADSF", nullptr}, {"", ""},
};

// Consulted only when make_jobprog_filename is called with check 1; other program names bypass the
// table.
const KeyRow progs_table[] = {{"AUTOPOST.TXT", nullptr}, {"", ""}};

// Consulted only when make_logfiles_filename is called with check 1.
const KeyRow logfiles_table[] = {{"DETERMINANT.TXT", nullptr}, {"STIFFPAR.TXT", nullptr}, {"", ""}};

// Explicit names preserve capitals on a case-sensitive file system: any spelling of the key
// CG_ITER.TXT leads to CG_iter.txt, not cg_iter.txt.
const KeyRow tmp_table[] = {
    {"RUNLOG.TXT", nullptr}, {"LCNUM.TXT", nullptr}, {"KFORCES", nullptr}, {"CHECK.TXT", nullptr},
    {"EXTLOG.TXT", nullptr}, {"PROFSTRS.TXT", nullptr}, {"PROFSTAB.TXT", nullptr}, {"PANEELE.TXT", nullptr},
    {"CONTSTEP.TXT", nullptr}, {"CG_ITER.TXT", "CG_iter.txt"}, {"REIBLOG.TXT", "ReibLog.txt"},
    {"WINKELBESCHLEUNIGUNG.TXT", nullptr}, {"MYFILE.TXT", "Myfile.txt"}, {"MYFILE1.TXT", "Myfile1.txt"},
    {"MYFILE2.TXT", "Myfile2.txt"}, {"", ""},
};
// clang-format on

template <std::size_t N>
constexpr std::size_t rows(const KeyRow (&)[N])
{
    // Used for the compile-time counts only; the lookup itself runs over all N rows, because the
    // empty-key row must be found too.
    return N - 1;   // without the empty-key row
}
// Adding or removing a row stops the build until its count here is changed as well, so a row
// cannot be lost unnoticed.
static_assert(rows(input_table) == 43 && rows(results_table) == 56 && rows(nlresults_table) == 36 &&
              rows(linbresults_table) == 26 && rows(thres_table) == 7 && rows(stiff_table) == 34 &&
              rows(thstiff_table) == 8 && rows(thincr_table) == 2 && rows(incr_table) == 11 &&
              rows(progs_table) == 1 && rows(logfiles_table) == 2 && rows(tmp_table) == 15,
              "key tables");

// Everything that distinguishes one sub-folder from another. The public builders pass one of these
// to the two shared routines instead of repeating the path logic.
struct Folder {
    const char *name;          // sub-folder below the job folder
    // When false, folder_path ignores the load case it is given.
    bool per_load_case;        // files lie in <name>/loadcase<n>
    // Not owned; it points at one of the static tables above, which live as long as the program.
    const KeyRow *table;       // key-to-name table
    std::size_t table_rows;    // rows including the empty-key row
};

// Deduces the row count from the array itself, so table and table_rows cannot disagree and the
// lookup cannot run past the end.
template <std::size_t N>
constexpr Folder folder(const char *name, bool per_load_case, const KeyRow (&table)[N])
{
    return Folder{name, per_load_case, table, N};
}

// These descriptors and their tables are constants that no builder modifies. A new sub-folder
// needs a table, a descriptor here and a builder that passes it.
const Folder tmp_folder = folder("tmp", false, tmp_table);
const Folder input_folder = folder("input", false, input_table);
const Folder results_folder = folder("results", false, results_table);
// Per load case: key STR with load case 2 gives <job>/nlresults/loadcase2/str, so equal keys of
// different load cases do not collide.
const Folder nlresults_folder = folder("nlresults", true, nlresults_table);
const Folder linbresults_folder = folder("linbresults", true, linbresults_table);
const Folder thres_folder = folder("thres", false, thres_table);
const Folder stiff_folder = folder("stiff", false, stiff_table);
const Folder thstiff_folder = folder("thstiff", false, thstiff_table);
const Folder thincr_folder = folder("thincr", false, thincr_table);
const Folder incr_folder = folder("incr", true, incr_table);
const Folder progs_folder = folder("progs", false, progs_table);
const Folder logfiles_folder = folder("logfiles", true, logfiles_table);

// <job>/<folder>, or <job>/<folder>/loadcase<n>.
std::string folder_path(const std::string &job, const Folder &f, std::int32_t load_case)
{
    std::string p = job + "/" + f.name;
    // The load case is not range-checked; whatever number arrives is printed into the folder name.
    if (f.per_load_case)
        p += "/loadcase" + std::to_string(load_case);
    return p;
}

// Both shared builders ask this before they form a path. The version decides only acceptance; it
// has no influence on the resulting path.
bool version_ok(std::int32_t data_version)
{
    return data_version == 2 || data_version == 3;
}

// The builders with lookup: split, check the version, look up, format.
void build_with_lookup(std::string &path, const std::string &job, const Folder &f, std::int32_t load_case,
                       const std::string &key, std::int32_t data_version, const char *routine,
                       const char *version_routine)
{
    // Clearing first means each early return below leaves an empty path. It also means path must
    // not be the same string object as job or key, which are still read afterwards.
    path.clear();
    std::string base;
    std::int32_t number = -1;
    make_basename(key, base, number);
    // Tested before the lookup, so a call with both a wrong version and an unknown key reports the
    // version only.
    if (!version_ok(data_version)) {
        call_error_routine("Wrong data-version", version_routine);
        return;
    }
    // Stays null until a row matches. An empty name is a valid match (the empty key), so null, not
    // emptiness, marks an unknown key.
    const char *name = nullptr;
    // Declared outside the loop because name may point into its characters until they are copied
    // into file.
    std::string lowered;
    // Includes the empty-key row. It matches the empty key and also a key made of digits only: 12
    // has an empty base key and yields <folder>/12.
    for (std::size_t i = 0; i < f.table_rows; ++i) {
        if (base == f.table[i].key) {
            if (f.table[i].name) {
                name = f.table[i].name;
            } else {
                lowered = base;
                // Changes A to Z only; digits, dots and underscores pass through and the locale
                // plays no part.
                for (char &c : lowered)
                    if (c >= 'A' && c <= 'Z')
                        c = static_cast<char>(c - 'A' + 'a');
                name = lowered.c_str();
            }
            break;
        }
    }
    // -- base key in no row of the folder's table --
    if (!name) {
        // Shows the upper-cased base key without its number: an unlisted key abc5 is reported as
        // ABC.
        std::string msg = "unknown basename: " + base;
        call_error_routine(msg.c_str(), routine);
        return;
    }
    std::string file = name;
    // Zero is a real number here and only -1 means none, so E0 becomes e0. The number follows the
    // complete table name.
    if (number >= 0)
        file += std::to_string(number);
    path = folder_path(job, f, load_case);
    // Without this test the empty key would give the folder path with a trailing slash.
    if (!key.empty())
        path += "/" + file;
}

// The unchecked forms: the name exactly as passed.
void build_verbatim(std::string &path, const std::string &job, const Folder &f, std::int32_t load_case,
                    const std::string &name, std::int32_t data_version, const char *routine)
{
    // As in build_with_lookup, this provides the empty path on failure and forbids passing job or
    // name as path.
    path.clear();
    if (!version_ok(data_version)) {
        call_error_routine("Wrong data-version", routine);
        return;
    }
    // No splitting or case change takes place: E007 stays E007 here, while the lookup form turns
    // it into e7.
    path = folder_path(job, f, load_case);
    if (!name.empty())
        path += "/" + name;
}

} // namespace

// Worked cases: E12 has its first digit at index 1 and ends in a digit, giving E and 12; STAT_2ND
// has a digit at index 5 but ends in D, giving STAT_2ND and -1.
void make_basename(const std::string &key, std::string &base_key, std::int32_t &key_number)
{
    // The whole key is the result when no number is found; the branch below only shortens it.
    base_key = key;
    key_number = -1;
    std::size_t first = key.find_first_of("0123456789");
    // The search result is tested first because back() needs a non-empty string; a found digit
    // guarantees that.
    if (first != std::string::npos && std::isdigit(static_cast<unsigned char>(key.back()))) {
        // Decimal number from the first digit up to the first non-digit;
        // a number beyond the int32 range stops at INT32_MAX.
        std::int64_t n = 0;
        for (std::size_t i = first; i < key.size() && std::isdigit(static_cast<unsigned char>(key[i])); ++i) {
            // n is at most INT32_MAX before this step, so the product fits easily in 64 bits.
            // Leading zeros vanish: 007 gives 7.
            n = n * 10 + (key[i] - '0');
            // For 9999999999 the tenth digit passes the limit, and the number becomes 2147483647
            // with further digits ignored.
            if (n > INT32_MAX) {
                n = INT32_MAX;
                break;
            }
        }
        key_number = static_cast<std::int32_t>(n);
        // Drops everything from the first digit on, including text after the number: E1X2 gives E
        // and 1.
        base_key.resize(first);
    }
    for (char &c : base_key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

// Folders without load cases pass 0, which folder_path does not use. Both routine names are equal
// here; the second exists for builders that report a wrong version differently.
void make_tmp_filename(std::string &path, const std::string &job, const std::string &key, std::int32_t dv)
{
    build_with_lookup(path, job, tmp_folder, 0, key, dv, "make_tmp_filename", "make_tmp_filename");
}

void make_input_filename(std::string &path, const std::string &job, const std::string &key, std::int32_t dv)
{
    build_with_lookup(path, job, input_folder, 0, key, dv, "make_input_filename", "make_input_filename");
}

void make_result_filename(std::string &path, const std::string &job, const std::string &key, std::int32_t dv)
{
    build_with_lookup(path, job, results_folder, 0, key, dv, "make_result_filename", "make_result_filename");
}

// Version 1 is thus reported as make_result_filename and version 4 as make_nlresult_filename; an
// unknown key carries this builder's own name in either case.
void make_nlresult_filename(std::string &path, const std::string &job, std::int32_t load_case,
                            const std::string &key, std::int32_t dv)
{
    // A version below 2 is reported under the name of the "results" builder.
    build_with_lookup(path, job, nlresults_folder, load_case, key, dv, "make_nlresult_filename",
                      dv < 2 ? "make_result_filename" : "make_nlresult_filename");
}

void make_linbresult_filename(std::string &path, const std::string &job, std::int32_t load_case,
                              const std::string &key, std::int32_t dv)
{
    build_with_lookup(path, job, linbresults_folder, load_case, key, dv, "make_linbresult_filename",
                      "make_linbresult_filename");
}

// The same key can exist in several folders: TEMPS leads to thres/temps here and to input/temps
// through make_input_filename, so the choice of builder matters.
void make_thresult_filename(std::string &path, const std::string &job, const std::string &key, std::int32_t dv)
{
    build_with_lookup(path, job, thres_folder, 0, key, dv, "make_thresult_filename", "make_thresult_filename");
}

void make_stiff_filename(std::string &path, const std::string &job, const std::string &key, std::int32_t dv)
{
    build_with_lookup(path, job, stiff_folder, 0, key, dv, "make_stiff_filename", "make_stiff_filename");
}

void make_thstiff_filename(std::string &path, const std::string &job, const std::string &key, std::int32_t dv)
{
    build_with_lookup(path, job, thstiff_folder, 0, key, dv, "make_thstiff_filename", "make_thstiff_filename");
}

void make_thincr_filename(std::string &path, const std::string &job, const std::string &key, std::int32_t dv)
{
    build_with_lookup(path, job, thincr_folder, 0, key, dv, "make_thincr_filename", "make_thincr_filename");
}

// For example, ELOADST with load case 4 gives <job>/incr/loadcase4/eloadst.
void make_incr_filename(std::string &path, const std::string &job, std::int32_t load_case, const std::string &key,
                        std::int32_t dv)
{
    build_with_lookup(path, job, incr_folder, load_case, key, dv, "make_incr_filename", "make_incr_filename");
}

void make_jobprog_filename(std::string &path, const std::string &job, const std::string &name, std::int32_t check,
                           std::int32_t dv)
{
    // Exactly 1 selects the table; every other value takes the name as passed, after the test
    // below.
    if (check == 1) {
        build_with_lookup(path, job, progs_folder, 0, name, dv, "make_jobprog_filename", "make_jobprog_filename");
        return;
    }
    // -- a program started from the job must lie inside its "progs" folder --
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos) {
        // build_verbatim is not reached on this branch, so the path has to be emptied here. The
        // version has not been looked at yet, and a refused name is the only error reported.
        path.clear();
        std::string msg = "invalid program name: " + name;
        call_error_routine(msg.c_str(), "make_jobprog_filename");
        return;
    }
    // An empty name passes the test above and yields the progs folder itself.
    build_verbatim(path, job, progs_folder, 0, name, dv, "make_jobprog_filename");
}

void make_logfiles_filename(std::string &path, const std::string &job, std::int32_t load_case,
                            const std::string &name, std::int32_t check, std::int32_t dv)
{
    // With check 1 the key is matched in any letter case and the file name is lower case;
    // otherwise the spelling of name decides which file is meant.
    if (check == 1)
        build_with_lookup(path, job, logfiles_folder, load_case, name, dv, "make_logfiles_filename",
                          "make_logfiles_filename");
    else
        build_verbatim(path, job, logfiles_folder, load_case, name, dv, "make_logfiles_filename");
}

void make_nocheck_input_filename(std::string &path, const std::string &job, const std::string &name,
                                 std::int32_t dv)
{
    build_verbatim(path, job, input_folder, 0, name, dv, "make_nocheck_input_filename");
}

void make_nocheck_result_filename(std::string &path, const std::string &job, const std::string &name,
                                  std::int32_t dv)
{
    build_verbatim(path, job, results_folder, 0, name, dv, "make_nocheck_result_filename");
}

// Makes one level only. For a folder such as incr/loadcase1, incr must have been created by an
// earlier call.
int make_job_subdir(const std::string &job, const std::string &name)
{
    std::string p = job + "/" + name;
    // The process umask reduces the mode 0777. A folder that already exists also gives -1, so the
    // result alone does not tell whether the folder is usable.
    return ::mkdir(p.c_str(), 0777) == 0 ? 0 : -1;
}

int get_path_type(const std::string &path)
{
    struct stat st;
    // Any stat failure counts as not existing, including a parent folder that may not be searched.
    // stat follows symbolic links, so a link to a folder is a folder and a dangling link gives -1.
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return -1;
    // Whatever is not a folder gives 0, devices and pipes included.
    return S_ISDIR(st.st_mode) ? -2 : 0;
}
