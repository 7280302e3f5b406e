/*
 * Sends every log line through one process-wide sink, standard error by default or a writer
 * installed by set_log_writer. Its mutex guards both the writer and the debug flag. Each whole
 * line is written under the mutex, so lines from different threads do not interleave.
 */
#include "util/log.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace plumoki {
namespace {

struct Sink {
    std::mutex mutex;
    std::function<void(std::string_view)> writer;
    bool debug = false;
};

bool debug_from_environment() {
    const char* level = std::getenv("PLUMOKI_LOG");
    return level && std::strcmp(level, "debug") == 0;
}

Sink& sink() {
    static Sink* instance = [] {
        auto* made = new Sink;  // never destroyed: threads may log while the process exits
        made->debug = debug_from_environment();
        return made;
    }();
    return *instance;
}

void write_line(std::string line) {
    Sink& target = sink();
    std::lock_guard lock(target.mutex);
    // The writer runs under the sink mutex, so it must not log itself, since std::mutex is not
    // recursive.
    if (target.writer) {
        target.writer(line);
        return;
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

void log_failure(std::string_view what, std::string_view cause) {
    if (cause.empty()) return;
    write_line("plumoki: " + std::string(what) + ": " + std::string(cause));
}

void log_debug(std::string_view message) {
    // The flag is read in its own locked block because write_line takes the same mutex.
    bool enabled = false;
    {
        std::lock_guard lock(sink().mutex);
        enabled = sink().debug;
    }
    if (enabled) write_line("plumoki: " + std::string(message));
}

void set_log_writer(std::function<void(std::string_view line)> writer, bool debug) {
    Sink& target = sink();
    std::lock_guard lock(target.mutex);
    target.debug = writer ? debug : debug_from_environment();
    target.writer = std::move(writer);
}

}  // namespace plumoki
