// Built into each module, never into the program: the stamp of the build that made the
// module, which the loader compares with the program's own before calling into it.
#include "ModuleStamp.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT const char kumorial_module_stamp[] = KUMORIAL_MODULE_STAMP;
