// The debug overlay's storage lives in the header; this unit anchors it in the engine library.
// Drawing it is the renderer's business.
#include "engine/core/debug_draw.h"
