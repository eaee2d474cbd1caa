// main.cpp: the process's entry point.
#include <cstdio>

#include "app/program.h"

int main(int, char**) {
    open_missing_standard_streams();
    catch_end_signals();
    // Line-buffered so that a console or a log shows each diagnostic line as it happens.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    program_init();
    main_loop();
    const int status = program_exit_status();
    program_cleanup();
    return status;
}
