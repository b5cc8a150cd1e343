// The one process-wide record.
#include "core/app_state.h"

AppState App;
