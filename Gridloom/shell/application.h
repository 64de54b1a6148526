#pragma once
// The process entry of the desktop application: reads the launch flags, builds the model and the windows for a
// normal launch, or starts exactly one developer run, which ends the process with its status.
namespace gridloom {

int runApplication(int argc, char* argv[]);

// Writes "headless: isActive=true|false" and a line feed straight to standard error.
void writeHeadlessStatus();

}  // namespace gridloom
