// solver/frame/version_query.h — the library's path and version strings.
//
// The library carries a version string table (FileVersion "17, 0, 0, 13")
// compiled into its file (platform/version_table.h); GetDllVersion reports
// the library's own full path and that string.
#pragma once

// The value of key in the string table of the first language and code page
// that the file's translation list names ("\StringFileInfo\%04x%04x\%s"),
// as a new text the caller frees with private_free; "" when the key is
// missing; nullptr when the file has no version table or no translation.
char *get_version_string(const char *file_path, const char *key);

// The body of the exported GetDllVersion: the library's full path, cut at
// 260 characters, into path_out (261 bytes suffice) and its FileVersion
// string (or "") into version_out.  Returns 0.
int get_dll_version(char *path_out, char *version_out);
