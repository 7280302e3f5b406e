// Managed marker that the opacity command receives; it carries no data.
#pragma once

namespace plumoki {

struct WindowOpacityStyles {};

}  // namespace plumoki
