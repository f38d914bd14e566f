// minizip's writer header. Both minizip and libzip install a "zip.h"; minizip's lives in its own
// folder, which is not on the include path, so it is named by its full path here.
#pragma once

#include <minizip/zip.h>  // NOLINT(misc-include-cleaner)
