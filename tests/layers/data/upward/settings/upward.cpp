// Never compiled: the layer check must refuse this file, as the settings
// may not include a service.
#include "settings/settings.h"
#include "services/pagefile.h"
