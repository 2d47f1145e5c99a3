// The program's compiled-in resources (images, settings defaults) live in a
// static library: whoever uses them first registers them.
#pragma once

namespace tunewright {

void init_tunewright_resources();

}  // namespace tunewright
