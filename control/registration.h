#pragma once

// Registration and unregistration of the control, for the machine or for the current user.
// DllRegisterServer and DllUnregisterServer work for the machine; DllInstall with the command line
// "user" (in any case) works for the current user.

#include <windows.h>

namespace orvane::control {

// The first failing registry write, a type-library failure, E_NOTIMPL when per-user type-library
// registration is missing, or the Click-to-Run mirror's result (machine only).
HRESULT RegisterControl(bool per_user);
// Missing keys are no errors; only the Click-to-Run cleanup of a machine unregistration can fail.
HRESULT UnregisterControl(bool per_user);

}  // namespace orvane::control

STDAPI DllInstall(BOOL install, LPCWSTR command_line);
