// Never compiled: the layer check must refuse this file, as the settings
// may not include a service.
#include "services/pagefile.h"
#include "settings/settings.h"
