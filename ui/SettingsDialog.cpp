// Placeholder until the settings dialog exists: the dialog cannot be shown,
// so an invocation that asks for it ends without converting anything.
#include "app/CaseTool.h"

intptr_t CaseTool::RunSettingsDialog(void*) { return 2; }
