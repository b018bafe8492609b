// platform/cadhost/host_state.h — the host's own state, shared by the files
// of libcadhost (not part of its interface).
//
// One instance lives in the library: the drawing, the function table of the
// drawing, what the script arranged for the next registration or
// invocation, open windows and selection sets, answers and the transcript.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/cadhost/cadhost_test.h"

struct PendingBlock {
    HostBlock block;
};

struct PendingInsert {
    std::vector<HostEntity> parts;   // the INSERT, then its ATTRIBs (ids not yet given)
};

struct OpenSelection {
    std::vector<EntityName> entities;
};

struct HostState {
    Drawing drawing;
    std::optional<PendingBlock> pending_block;
    std::optional<PendingInsert> pending_insert;

    std::wstring app_path;
    bool app_path_set = false;
    std::vector<std::pair<int, std::wstring>> registrations;
    int refuse_code = -1;
    bool registering = false;

    int funcode = -1;
    LispResult result;
    bool docmgr_no = false;
    int docmgr_result = 0;

    std::vector<ProgressRecord> bars;
    WindowHandle next_window = 2;   // 1 is the main window
    std::map<SelectionName, OpenSelection> selections;
    SelectionName next_selection = 1;
    // Objects open for reading (handle: entity) and the next object read
    // that fails.
    std::map<ObjectHandle, EntityName> open_objects;
    ObjectHandle next_object = 1;
    std::optional<ObjectReadFault> object_fault;

    std::map<std::wstring, DataItem> symbols;   // upper-case names
    int double_click_time = 500;

    // The arming of the next point prompt, and the keyword of the last prompt.
    int initget_flags = 0;
    std::vector<std::wstring> keywords;
    std::wstring last_keyword;
    bool has_keyword = false;

    std::deque<ScriptAnswer> answers;
    int run_end = 0;
    std::string run_end_reason;

    std::vector<std::string> transcript;
};

HostState &host_state();

// -- helpers shared by the host's files --
std::wstring upper_name(const std::wstring &name);
bool same_name(const std::wstring &a, const std::wstring &b);
// UTF-8 of a wide text.
std::string narrow(const std::wstring &text);
// Numbers and points as the transcript shows them.
std::string number_text(double value);
std::string point_text(const HostPoint &p, bool with_z);
std::string data_list_text(const DataList &list);

void record(const char *kind, const std::string &text);

HostLayer *find_layer(const std::wstring &name);
// The layer, made (colour 7, CONTINUOUS, on) with a note when it is missing.
HostLayer &layer_for_use(const std::wstring &name);
HostBlock *find_block(const std::wstring &name);
HostEntity *live_entity(EntityName id);
// The layer name of CLAYER.
std::wstring current_layer_name();

// Default variables of a new drawing.
void reset_variables(Drawing &drawing);

// -- prompts --
// Ends the run from inside an invocation (and calls the runner's hook).
void end_run_in_invocation(int status, const std::string &reason);
bool take_answer(const std::wstring &prompt, ScriptAnswer &answer);
// The kind of the next answer of the invocation ("" when none is left).
std::string next_answer_kind();
// Ends the arming of the last point prompt and forgets its keyword (every
// prompt does this first).
void disarm_prompt();
void wrong_answer(const ScriptAnswer &answer, const char *what);
// Takes the next answer of the invocation for a host command that showed
// `shown` (a guard must occur there) and records it; false when there is
// none.
bool take_command_answer(const std::string &shown, ScriptAnswer &answer);
