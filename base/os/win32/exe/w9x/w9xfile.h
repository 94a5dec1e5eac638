// The Win32 implementation of the file requests, for the operation table.
#pragma once

#include "base/os/win32/exe/exefile.h"

// The file slots of the operation table.
const ExeApiFileOps * W9xFileGetOps ();

// The file layer's error code for a system error; an unexpected one is
// logged and gives EXE_FILE_ERR_BAD_PATH.
unsigned W9xFileMapError (unsigned systemError);
