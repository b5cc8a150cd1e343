// The one process-wide record.
#include "app/app_state.h"

AppState App;
