#pragma once

namespace stillwave::test {

// Points STILLWAVE_HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR at fresh temporary
// folders (unless a folder for them is already set by the test runner's own temporary tree) and
// selects the offscreen Qt platform, so no test touches the user's files or display.
void PrepareIsolatedEnvironment();

}  // namespace stillwave::test
