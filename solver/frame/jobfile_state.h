// solver/frame/jobfile_state.h — the solver's record of the job file.
#pragma once

#include <cstdint>
#include <string>

struct JobFileState {
    std::int32_t lock_mode = 0;   // 1 when the run was started with "-lock"
    std::int32_t lock_held = 0;   // 1 from a successful set_lock until release_lock
    std::string user_name;        // user written into the stamps (empty in the solver)
    std::string node_name;        // computer written into the stamps (empty in the solver)
    std::string job_name;         // names the job file in the error exit
};
