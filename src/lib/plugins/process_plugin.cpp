#include "plugins/process_plugin.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace plumoki {

void register_process_plugin(Shell& shell) {
    // The program's file under the name it was started from. An update puts the new program
    // under that name, while "/proc/self/exe" keeps pointing at the old, replaced file.
    std::error_code error;
    std::string started = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error || started.empty() || started.ends_with(" (deleted)")) started = "/proc/self/exe";

    shell.register_operation("process.restart", [started](CommandCall& call, const std::vector<Grant>&) {
        std::fflush(nullptr);
        // The program takes no arguments; the new image starts as a launch at login would.
        char* const argv[] = {const_cast<char*>(started.c_str()), nullptr};
        ::execv(started.c_str(), argv);
        call.reply->reject(std::string("the program could not restart: ") + std::strerror(errno));
    });
    shell.register_operation("process.exit", [&shell](CommandCall& call, const std::vector<Grant>&) {
        int status =
            call.args.contains("code") && call.args["code"].is_number_integer() ? call.args["code"].get<int>() : 0;
        shell.exit(status);
    });
}

}  // namespace plumoki
