// The module has no global state to set up or tear down.
#include "qel_gdi_api.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
