#include "interrupts.h"

namespace tarnbeck {

R_xlen_t unchecked_work = 0;

}  // namespace tarnbeck
