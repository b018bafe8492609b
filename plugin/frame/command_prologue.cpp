// plugin/frame/command_prologue.cpp — the two prologues of the drawing
// commands.
#include "plugin/frame/command_prologue.h"

#include "plugin/frame/command_table.h"
#include "plugin/frame/host_utilities.h"
#include "plugin/frame/model_readers.h"
#include "plugin/frame/node_blocks.h"
#include "plugin/frame/plugin_state.h"
#include "plugin/frame/prompt_input.h"
#include "plugin/frame/view_axes.h"
#include "platform/cadhost/cadhost.h"

namespace {

// Steps 1 and 2 of both prologues: a job, and its global variables.
int select_job_and_read_glv(std::int32_t *glv)
{
    PluginState &p = plugin_state;
    // The selection also sets job_path and data_version, which the reading below needs; when it is
    // cancelled or fails, its status ends the prologue here.
    if (!p.job_selected) {
        const int status = TRAVODLLset_fejob();
        if (status != RTNORM)
            return status;
    }
    return read_global_variables(p.job_path, glv, p.data_version) == 0 ? RTNORM : RTERROR;
}

} // namespace

int prepare_model_command(std::int32_t *glv, int snap_mode, int set_aids)
{
    int status = select_job_and_read_glv(glv);
    if (status != RTNORM)
        return status;
    // An empty kind means no axes are set; selecting a job empties it again, so the next command
    // with this prologue asks for them.
    if (plugin_state.view_axes.kind.empty()) {
        status = TRAVODLLsetaxes();
        if (status != RTNORM)
            return status;
    }
    status = create_nodeblock(L"TRAVONODE");
    if (status != RTNORM) {
        alert_text("Kann TRAVONODE nicht erstellen");
        return status;
    }
    status = create_markerblock(L"TRAVOTMPMARKER");
    if (status != RTNORM) {
        alert_text("Kann TRAVOTMPMARKER nicht erstellen");
        return status;
    }
    // snap_mode goes to OSMODE, the other four aids get 0. This step comes last so that no failed
    // step above returns with aids switched here; its own status is not passed on.
    if (set_aids != 0)
        handle_system_variables(1, 0, 0, 0, snap_mode, 0);
    return RTNORM;
}

// After a failure the layer is already restored; after RTNORM the saved name is still waiting and
// the caller restores it with mode 2.
int open_model_command(std::int32_t *glv, int snap_mode, int set_aids, const char *failure_text)
{
    HandleCurrentLayer(3);
    const int status = prepare_model_command(glv, snap_mode, set_aids);
    if (status != RTNORM) {
        alert_text(failure_text);
        HandleCurrentLayer(2);
    }
    return status;
}

// Needs neither view axes nor blocks; after RTNORM the caller has to restore the aids.
int prepare_element_command(std::int32_t *glv, int snap_mode)
{
    const int status = select_job_and_read_glv(glv);
    if (status != RTNORM)
        return status;
    handle_system_variables(1, 0, 0, 0, snap_mode, 0);
    return RTNORM;
}
