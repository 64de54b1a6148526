#pragma once
// The sample models belong to the application model; kept here for the drawing code that includes this path.
#include "Gridloom/model/sample_device.h"
