// plugin/frame/entry.h — the plug-in's entry, the registration and dispatch
// of its LISP functions, and its start-up.
//
// The host calls plugin_entry with a message: 1 once when the application
// is initialised, 3 for every drawing loaded or created, 5 for every call of
// a registered function; every other message is ignored.  The entry always
// answers 0; the status of the last registration or handler is kept for
// plugin_last_status, which only the runner reads.
#pragma once

#include <string>

extern "C" {
int plugin_entry(int message, void *application);
int plugin_api_version(void);
int plugin_last_status(void);
}

// Registers the 35 names of the command table for the current drawing in
// code order; at the first refusal the rest stays unregistered and the
// result is RTERROR, else RTNORM.
int register_commands();

// Runs the handler of the host's function code between the two
// document-manager calls and returns its status; a code outside 0..34 is
// reported as a failure (RTERROR, no other call).
int dispatch_command();

// Mode 1 after a handler: the document manager's query and, on its no, the
// restoring operation (failures printed on the command line); any other
// mode, before a handler: the operation that precedes a command.
void guard_document(int mode);

// Sets the plug-in state (plugin_state.h); always succeeds.
void init_plugin();

// The folder one level above the folder of path, without trailing "/":
// "/opt/x/bin/libtravo.so" gives "/opt/x".
void get_install_folder(std::string &out, const std::string &path);

// The default job folder: "default_jobdir" of section "general" of
// travo.ini in the install folder, else "<documents>/travo"; the home folder
// when travo.ini cannot be read (alerted).  0 or -1.
int find_default_jobdir(std::string &out);
