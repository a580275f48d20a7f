#include "region.h"

namespace tarnbeck {

int region_depth = 0;

}  // namespace tarnbeck
