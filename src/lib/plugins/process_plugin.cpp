#include "plugins/process_plugin.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace plumoki {

void register_process_plugin(Shell& shell) {
    shell.register_operation("process.restart", [](CommandCall& call, const std::vector<Grant>&) {
        std::fflush(nullptr);
        // The program takes no arguments; the new image starts as a launch at login would.
        char* const argv[] = {const_cast<char*>("/proc/self/exe"), nullptr};
        ::execv("/proc/self/exe", argv);
        call.reply->reject(std::string("the program could not restart: ") + std::strerror(errno));
    });
    shell.register_operation("process.exit", [&shell](CommandCall& call, const std::vector<Grant>&) {
        int status = call.args.contains("code") && call.args["code"].is_number_integer() ? call.args["code"].get<int>() : 0;
        shell.exit(status);
    });
}

}  // namespace plumoki
