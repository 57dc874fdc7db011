#pragma once

// Registration and unregistration of the control, for the machine or for the current user.
// DllRegisterServer and DllUnregisterServer work for the machine; DllInstall with the command line
// "user" (in any case) works for the current user.

#include <windows.h>

#include <string>

namespace orvane::control {

// The first failing registry write, a type-library failure, E_NOTIMPL when per-user type-library
// registration is missing, or the Click-to-Run mirror's result (machine only). A registration that
// fails deletes the trees it created (the class, the ProgID, the type library, the mirror's) and
// unregisters a type library it registered: no class is left half registered.
HRESULT RegisterControl(bool per_user);
// The same for the control module at `path`.
HRESULT RegisterControlModule(const std::wstring& path, bool per_user);
// Missing keys are no errors; only the Click-to-Run cleanup of a machine unregistration can fail.
HRESULT UnregisterControl(bool per_user);

}  // namespace orvane::control

STDAPI DllInstall(BOOL install, LPCWSTR command_line);
