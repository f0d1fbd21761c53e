// ZModule's trace switches: none to set up here.
#include "ZModule.h"

void ZModule::initTrace() {}
