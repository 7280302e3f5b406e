// Start-up: builds the shared HTTP client, registers managed state, plug-ins and handlers,
// builds the application context on an 8 MiB thread and hands the main thread to the event loop.
#pragma once

namespace plumoki {

[[noreturn]] void run();

}  // namespace plumoki
