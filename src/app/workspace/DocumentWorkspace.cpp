#include "app/workspace/DocumentWorkspace.h"

// The interface's meta-object and its signal are generated for this file.
