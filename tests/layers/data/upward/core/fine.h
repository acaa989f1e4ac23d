// Never compiled: an include of the layer's own, which the check lets pass.
#include "core/errors.h"
