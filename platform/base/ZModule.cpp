#include "ZModule.h"

void ZModule::initTrace() {}
